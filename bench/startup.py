#!/usr/bin/env python3
"""Start-up benchmark: Velmora against minimal Qt programs, side by side in one run.

Two marks, each from process start: the profile chooser's first frame drawn, against a bare
Qt Widgets window (no Qt WebEngine linked, no shared OpenGL context) and against the same
window in a program linked with Qt WebEngine; and the main window's first page loaded from
127.0.0.1, against a bare QWebEngineView loading the same page. Each program runs once to warm
the caches before the measured runs. Prints the median times, their ratios and the peak memory
of each program.

Usage: bench/startup.py [BUILD_DIR] [RUNS]   (needs a display; re-runs itself under xvfb-run)
"""
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7

if not os.environ.get("DISPLAY"):
    os.execvp("xvfb-run", ["xvfb-run", "-a", sys.executable] + sys.argv)

PAGE = b"<html><head><title>bench</title></head><body>" + "страница ".encode() * 200 + b"</body></html>"


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(PAGE)))
        self.end_headers()
        self.wfile.write(PAGE)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
threading.Thread(target=server.serve_forever, daemon=True).start()
url = "http://127.0.0.1:%d/" % server.server_address[1]

work = tempfile.mkdtemp(prefix="velmora-bench-")
shutil.copy(os.path.join(build, "velmora"), work)
velmora = os.path.join(work, "velmora")
reference = os.path.join(build, "bench", "startup_reference")
bare = os.path.join(build, "bench", "startup_bare")
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
           XDG_DATA_HOME=os.path.join(work, "data"), XDG_CACHE_HOME=os.path.join(work, "cache"),
           QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
os.makedirs(os.path.join(work, "config", "velmora"))
with open(os.path.join(work, "config", "velmora", "velmora.ini"), "w") as ini:
    ini.write("[Users]\nuser1start=%s\n[Velmora]\nFirstStart=True\n" % url)


def run(command, extra_env):
    """Milliseconds from process start to the mark, and the peak memory in MiB (the largest
    resident set of the program and of the helper processes it waited for)."""
    start = time.time() * 1000
    child = subprocess.Popen(command, env=dict(env, **extra_env), stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
    out = child.stdout.read().decode()
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        raise SystemExit("%s failed with %d" % (command[0], child.returncode))
    marks = {line.split()[1]: int(line.split()[2]) for line in out.splitlines()
             if line.startswith("probe ")}
    return marks, start, usage.ru_maxrss / 1024


print("%-50s %11s %11s %6s %13s %13s" % ("mark, against", "Velmora ms", "minimal ms", "ratio",
                                          "Velmora MiB", "minimal MiB"))
for label, name, ours, references in [
    ("chooser drawn", "chooser", ([velmora], {"VELMORA_STARTUP_PROBE": "chooser"}),
     [("a bare Qt Widgets window", ([bare], {})),
      ("a window linked with Qt WebEngine", ([reference, "window"], {}))]),
    ("first page loaded", "page", ([velmora], {"VELMORA_STARTUP_PROBE": "page"}),
     [("a bare QWebEngineView", ([reference, "web", url], {}))]),
]:
    programs = [ours] + [command for _, command in references]
    for command, extra in programs:
        run(command, extra)  # warm-up, not measured
    # The programs take turns, so that all of them see the same machine.
    times = [[] for _ in programs]
    peaks = [[] for _ in programs]
    for _ in range(runs):
        for side, (command, extra) in enumerate(programs):
            marks, start, peak = run(command, extra)
            times[side].append(marks[name] - start)
            peaks[side].append(peak)
    a = statistics.median(times[0])
    for side, (against, _) in enumerate(references, start=1):
        b = statistics.median(times[side])
        print("%-50s %11.0f %11.0f %6.2f %13.0f %13.0f" % (
            label + ", " + against, a, b, a / b, max(peaks[0]), max(peaks[side])))
shutil.rmtree(work, ignore_errors=True)
