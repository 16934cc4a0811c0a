#!/usr/bin/env python3
"""Start-up benchmark: Velmora against bare Qt programs, side by side in one run, the programs
taking turns round by round.

- chooser drawn: process start to the profile chooser's first frame, against the chooser's
  twin in a bare Qt Widgets program (same window, labels, fonts and buttons; no Qt WebEngine)
  and the same twin in a program linked with Qt WebEngine (informative);
- page drawn: the click on a profile, after the user has read the chooser for a while, to the
  page's coloured block seen on the screen (rows grabbed every 10 ms), on a first start (the
  About window shown) and on a later one; against a bare QWebEngineView's process start to the
  same block (cold), and against the warm twin: a bare program that draws the chooser's twin,
  makes a QWebEngineView and starts its renderer while the user reads, and at the click after
  the same reading time shows the view and loads the page (goal on a later start: 1.05 at
  most). The light page (bench/pages/light.html) and the 4.8 MB page (heavy.html): its first
  block, and its last one, drawn once the whole page is parsed;
- memory: the whole process tree's resident pages, each counted once (/proc/PID/pagemap; needs
  root), once the light page is drawn.

Usage: bench/startup.py [BUILD_DIR] [ROUNDS]   (re-runs itself under xvfb-run without a display)
"""
import functools
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import seen  # noqa: E402

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
READING_MS = 1500  # how long the user reads the chooser before the click
# Each start waits this long after the one before: a program started while the display is still
# busy with the end of the one before (or its last threads) takes up to twice as long to make
# its application object, so back to back the side that follows a short-lived program would
# lose by the order alone. A user starts the program on a quiet desktop.
SETTLE_S = 0.5

if not os.environ.get("DISPLAY"):
    os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1600x1200x24", sys.executable]
              + sys.argv)

FIRST, LAST = "d62878", "1ea0c8"
pages = os.path.join(here, "pages")
server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(type("Quiet", (http.server.SimpleHTTPRequestHandler,),
                                             {"log_message": lambda *a: None}), directory=pages))
threading.Thread(target=server.serve_forever, daemon=True).start()
base = "http://127.0.0.1:%d/" % server.server_address[1]

work = tempfile.mkdtemp(prefix="velmora-bench-")
# A copy of the program and its module, so that the build's folder gets none of its files.
for name in ("velmora", "libvelmora_webengine.so"):
    shutil.copy(os.path.join(build, name), work)
velmora = os.path.join(work, "velmora")
reference = os.path.join(build, "bench", "startup_reference")
bare = os.path.join(build, "bench", "startup_bare")
# One Mesa shader cache for every program, as a user's desktop has one for all its programs:
# with a fresh one Velmora alone would compile the software rasteriser's shaders at the click,
# while the bare programs read them from the user's own cache.
env = dict(os.environ, QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu",
           MESA_SHADER_CACHE_DIR=os.path.join(work, "mesa-shader-cache"))


def velmora_env(page, later=False):
    """Fresh data folders, profile 1 opening page; on a first start the About window is due,
    on a later one it was answered before."""
    home = tempfile.mkdtemp(dir=work)
    os.makedirs(os.path.join(home, "config", "velmora"))
    with open(os.path.join(home, "config", "velmora", "velmora.ini"), "w") as ini:
        ini.write("[Users]\nuser1start=%s\n" % (base + page))
        if later:
            ini.write("[Velmora]\nFirstStart=True\n")
    # The program's own files go beside a writable copy of it: a fresh copy each time.
    folder = os.path.join(home, "bin")
    os.makedirs(folder)
    for name in ("velmora", "libvelmora_webengine.so"):
        os.link(os.path.join(work, name), os.path.join(folder, name))
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    return os.path.join(folder, "velmora"), dict(
        env, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
        XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"))


def chooser_time(program):
    if program == "velmora":
        command, extra = velmora_env("light.html")
        run_env = dict(extra, VELMORA_STARTUP_PROBE="chooser")
        command = [command]
    else:
        command, run_env = program, env
    start = time.time() * 1000
    out = subprocess.run(command, env=run_env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=True, timeout=60).stdout.decode()
    return seen.marks(out)["chooser"] - start


def page_times(program, page, colours, screen):
    """Ms from the click (Velmora) or the start (the bare view) to each colour seen, and the
    tree's memory."""
    if program.startswith("velmora"):
        command, run_env = velmora_env(page, later=program == "velmora-later")
        run_env = dict(run_env, VELMORA_STARTUP_PROBE="page", VELMORA_STARTUP_PROBE_STAY="1",
                       VELMORA_STARTUP_PROBE_READING_MS=str(READING_MS))
        started, at, mib, out = seen.run_until_seen([command], colours, run_env, screen=screen)
        started = seen.marks(out)["click"]
    elif program == "warm":
        started, at, mib, out = seen.run_until_seen(
            [reference, "warm", base + page, str(READING_MS)], colours, env, screen=screen)
        started = seen.marks(out)["click"]
    else:
        started, at, mib, out = seen.run_until_seen([reference, "web", base + page], colours, env,
                                                    screen=screen)
    return [t - started for t in at], mib


def alternate(measure, sides):
    """Each side measured once to warm the caches, then rounds of all sides in turn, each start
    on a settled display."""
    def settled(side):
        time.sleep(SETTLE_S)
        return measure(side)

    for side in sides:
        settled(side)
    results = [[] for _ in sides]
    for _ in range(rounds):
        for i, side in enumerate(sides):
            results[i].append(settled(side))
    return results


def row(label, ours, theirs, unit="ms"):
    a, b = statistics.median(ours), statistics.median(theirs)
    print("%-72s %9.0f %9.0f %6.2f   %s %.0f-%.0f / %.0f-%.0f" % (
        label, a, b, a / b, unit, min(ours), max(ours), min(theirs), max(theirs)))


with open("/proc/loadavg") as load:
    print("load average at the start: %s" % " ".join(load.read().split()[:3]))
print("%-72s %9s %9s %6s   %s" % ("mark (Velmora against)", "Velmora", "other", "ratio",
                                   "min-max Velmora / other"))
chooser = alternate(chooser_time, ["velmora", [bare], [reference, "window"]])
row("chooser drawn, bare Qt Widgets twin", chooser[0], chooser[1])
row("chooser drawn, twin linked with Qt WebEngine", chooser[0], chooser[2])

screen = seen.Screen()
for page, colours, names in [("light.html", [FIRST], ["light page drawn"]),
                             ("heavy.html", [FIRST, LAST],
                              ["4.8 MB page, first block drawn", "4.8 MB page, last block drawn"])]:
    results = alternate(lambda side: page_times(side, page, colours, screen),
                        ["velmora", "velmora-later", "reference", "warm"])
    first, later, cold, warm = results
    for i, name in enumerate(names):
        def at(side):
            return [r[0][i] for r in side]
        row(name + ", first start (click / bare view start)", at(first), at(cold))
        row(name + ", first start (click / warm twin click)", at(first), at(warm))
        row(name + ", later start (click / warm twin click)", at(later), at(warm))
    if page == "light.html":
        row("tree memory, light page, against a bare view", [r[1] for r in first],
            [r[1] for r in cold], "MiB")
print("goal: a later start's click to page at most 1.05 of the warm twin's (issue 34: "
      "1.10 quiet to 1.24 loaded before)")
with open("/proc/loadavg") as load:
    print("load average at the end: %s" % " ".join(load.read().split()[:3]))
shutil.rmtree(work, ignore_errors=True)
