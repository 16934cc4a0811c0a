#!/usr/bin/env python3
"""What a user sees, for the benchmarks that run whole programs: the screen watched for a
page's coloured block (rows of the X screen grabbed every 10 ms), and the memory of a whole
process tree, each resident page counted once however many processes map it.

As a program: seen.py COLOUR COMMAND... starts COMMAND, prints "seen MS MIB" once a block of
COLOUR (RRGGBB) is on the screen, then ends the process tree.
"""
import ctypes
import ctypes.util
import os
import signal
import struct
import subprocess
import sys
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
_x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage = None  # a macro in Xlib; the image's own destroy function is used


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
ROW_STEP = 40  # a block at least this high and 24 pixels wide is always found


class Screen:
    """The X screen of $DISPLAY, read a few rows at a time."""

    def __init__(self):
        self.display = _x11.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("cannot open the display %s" % os.environ.get("DISPLAY"))
        self.root = _x11.XDefaultRootWindow(self.display)
        number = _x11.XDefaultScreen(self.display)
        self.width = _x11.XDisplayWidth(self.display, number)
        self.height = _x11.XDisplayHeight(self.display, number)

    def _row(self, y):
        pointer = _x11.XGetImage(self.display, self.root, 0, y, self.width, 1, ALL_PLANES,
                                 Z_PIXMAP)
        if not pointer:
            return b""
        image = _XImage.from_address(pointer)
        data = ctypes.string_at(image.data, image.bytes_per_line)
        image.destroy_image(pointer)
        return data

    def shows(self, colour):
        """Whether 24 pixels in a row of the colour (RRGGBB) are on the screen."""
        red, green, blue = bytes.fromhex(colour)
        pixel = bytes((blue, green, red))
        for y in range(ROW_STEP // 2, self.height, ROW_STEP):
            row = self._row(y)
            start = 0
            while True:
                at = row.find(pixel, start)
                if at < 0:
                    break
                if at % 4 == 0 and all(row[at + 4 * i:at + 4 * i + 3] == pixel
                                       for i in range(24)):
                    return True
                start = at + 1
        return False

    def wait_for(self, colour, deadline):
        """The wall-clock time in ms at which the colour is first seen, or None."""
        while time.time() < deadline:
            if self.shows(colour):
                return time.time() * 1000
            time.sleep(0.010)
        return None


def tree(pid):
    """The process and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def tree_memory_mib(pid):
    """The resident memory of the process tree in MiB: each physical page once, however
    many of the processes map it (needs root for the page frame numbers)."""
    frames = set()
    for process in tree(pid):
        try:
            with open("/proc/%d/smaps" % process) as smaps, \
                    open("/proc/%d/pagemap" % process, "rb") as pagemap:
                ranges, current = [], None
                for line in smaps:
                    if "-" in line.split(" ", 1)[0] and not line.startswith(("Rss", "Size")):
                        start, end = (int(part, 16) for part in line.split(" ", 1)[0].split("-"))
                        current = (start, end)
                    elif line.startswith("Rss:") and current and int(line.split()[1]) > 0:
                        ranges.append(current)
                for start, end in ranges:
                    pagemap.seek(start // 4096 * 8)
                    data = pagemap.read((end - start) // 4096 * 8)
                    for (entry,) in struct.iter_unpack("<Q", data):
                        if entry >> 63:
                            frames.add(entry & ((1 << 55) - 1))
        except (OSError, ValueError):
            continue
    if frames == {0}:
        raise SystemExit("the page frame numbers of /proc/PID/pagemap need root")
    return len(frames) * 4096 / 2**20


def end_tree(child):
    """Ends the process and what it started (its own process group)."""
    try:
        os.killpg(child.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        child.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
    time.sleep(0.2)  # the helpers of the group follow


def run_until_seen(command, colours, env=None, timeout=60, settle=0.5, screen=None):
    """Starts command in a group of its own; returns (the wall-clock ms of its start, the
    wall-clock ms at which each colour was first seen, in order, the tree's memory in MiB
    settle seconds after the last, the program's stdout)."""
    screen = screen or Screen()
    start = time.time() * 1000
    child = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             start_new_session=True)
    try:
        seen = []
        for colour in colours:
            at = screen.wait_for(colour, start / 1000 + timeout)
            if at is None:
                shot = "/tmp/unseen-%s-%d.png" % (colour, time.time())
                subprocess.run(["import", "-window", "root", shot], check=False)
                raise RuntimeError("%s: %s never seen within %d s; the screen: %s" % (
                    command[0], colour, timeout, shot))
            seen.append(at)
        time.sleep(settle)
        memory = tree_memory_mib(child.pid)
    finally:
        end_tree(child)
    out = child.stdout.read().decode(errors="replace")
    return start, seen, memory, out


def marks(out):
    """The probe's marks in a program's stdout: {name: wall-clock ms}."""
    return {line.split()[1]: int(line.split()[2]) for line in out.splitlines()
            if line.startswith("probe ") and len(line.split()) == 3}


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    started, seen, mib, _ = run_until_seen(sys.argv[2:], [sys.argv[1]])
    print("seen %.0f %.0f" % (seen[0] - started, mib))
