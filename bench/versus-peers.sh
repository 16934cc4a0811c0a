#!/usr/bin/env bash
# Velmora against the peers that are installed (Falkon, qutebrowser, Epiphany), on the same
# display and the same pages of bench/pages/ served on 127.0.0.1: process start to the page's
# first coloured block seen on the screen (rows grabbed every 10 ms; Velmora's chooser and the
# click on a profile included), and the whole process tree's memory, each page counted once
# (needs root). The browsers take turns round by round, ROUNDS rounds after WARMUPS warm-ups,
# each start on a fresh profile. Prints medians, min and max and each ratio to the fastest peer.
#
# Usage: bench/versus-peers.sh [BUILD_DIR] [ROUNDS] [WARMUPS]
#   (needs a display; re-runs itself under xvfb-run with openbox when there is none)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
rounds=${2:-15}
warmups=${3:-2}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1200x24" bash -c \
    'openbox >/dev/null 2>&1 & sleep 1; "$0" "$@"' "$0" "$build" "$rounds" "$warmups"
fi
first=d62878

work=$(mktemp -d /tmp/velmora-peers-XXXXXX)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$here/pages" "$port" >/dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/light.html')" \
    2>/dev/null && break
  sleep 0.1
done

browsers=(velmora)
command -v falkon >/dev/null && browsers+=(falkon)
command -v qutebrowser >/dev/null && browsers+=(qutebrowser)
command -v epiphany-browser >/dev/null && browsers+=(epiphany)
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_FORCE_SANDBOX=0

# The command line of one start of a browser on a fresh profile under $1.
command_of() {
  local browser=$1 home=$2 url=$3
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/bin" "$home/runtime"
  chmod 700 "$home/runtime"
  # A runtime folder of its own: no start finds a socket of an earlier one to hand over to.
  local dirs=(HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
              XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime")
  case $browser in
    velmora)
      mkdir -p "$home/config/velmora"
      printf '[Users]\nuser1start=%s\n' "$url" >"$home/config/velmora/velmora.ini"
      cp "$build/velmora" "$build/libvelmora_webengine.so" "$home/bin/"
      echo env "${dirs[@]}" VELMORA_STARTUP_PROBE=page VELMORA_STARTUP_PROBE_STAY=1 \
        "$home/bin/velmora" ;;
    falkon) echo env "${dirs[@]}" falkon --no-extensions --new-window "$url" ;;
    qutebrowser) echo env "${dirs[@]}" qutebrowser --basedir "$home/qute" "$url" ;;
    epiphany) echo env "${dirs[@]}" dbus-run-session -- epiphany-browser --new-window \
                "--profile=$home/epiphany" "$url" ;;
  esac
}

results=$work/results.txt
: >"$results"
for page in light.html heavy.html; do
  url=http://127.0.0.1:$port/$page
  for round in $(seq $((warmups + rounds))); do
    for browser in "${browsers[@]}"; do
      home=$work/run-$browser-$round
      # shellcheck disable=SC2046
      if line=$(python3 "$here/seen.py" "$first" $(command_of "$browser" "$home" "$url") 2>&1); then
        [ "$round" -gt "$warmups" ] && echo "$page $browser ${line#seen }" >>"$results"
      else
        echo "$browser on $page, round $round: $line" >&2
      fi
      rm -rf "$home"
    done
  done
done

python3 - "$results" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print("load average at the end: %s" % sys.argv[2])
for page, what in [("light.html", "light page (19 KB + a picture), drawn"),
                   ("heavy.html", "4.8 MB page, first block drawn")]:
    found = {}
    for p, browser, ms, mib in rows:
        if p == page:
            found.setdefault(browser, ([], []))
            found[browser][0].append(float(ms))
            found[browser][1].append(float(mib))
    if not found:
        print("%s: nothing measured" % what)
        continue
    peers = [b for b in found if b != "velmora"]
    fastest = min(peers, key=lambda b: statistics.median(found[b][0])) if peers else None
    print("\n%s (%s)" % (what, "ratio to the fastest peer, %s" % fastest if fastest
                         else "no peer installed"))
    print("%-12s %5s %8s %8s %8s %7s %9s %7s" % ("browser", "runs", "median", "min", "max",
                                                  "ratio", "tree MiB", "ratio"))
    for browser, (times, mibs) in found.items():
        t, m = statistics.median(times), statistics.median(mibs)
        ratio = t / statistics.median(found[fastest][0]) if fastest else float("nan")
        mratio = m / statistics.median(found[fastest][1]) if fastest else float("nan")
        print("%-12s %5d %8.0f %8.0f %8.0f %7.2f %9.0f %7.2f" % (
            browser, len(times), t, min(times), max(times), ratio, m, mratio))
PY
