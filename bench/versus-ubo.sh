#!/bin/sh
# Velmora's content filter against uBlock Origin's own engine (npm @gorhill/ubo-core, run with
# node) on Debian's EasyList and EasyPrivacy and the same requests (made by make_requests.py
# from the lists and from ordinary addresses): how many requests both decide alike, and every
# request they decide otherwise with the filter each one used; parse-and-build time, time per
# request (median, 99th percentile), the compiled cache's load and the engine's size, each the
# median of ROUNDS runs taking turns, with the ratio of Velmora's figure to uBO's.
#
# usage: bench/versus-ubo.sh BUILD [REQUESTS] [ROUNDS]
# The npm package is installed into BUILD/versus-ubo/ on the first run (never committed).
set -eu

build=${1:-build}
count=${2:-100000}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
lists=/usr/share/chromium/extensions/ublock-origin/assets/thirdparties/easylist
checker="$build/bench/bench_contentfilter"
mkdir -p "$build/versus-ubo"
work=$(cd "$build/versus-ubo" && pwd)

for need in node npm python3; do
    command -v "$need" >/dev/null || { echo "versus-ubo: $need is not installed" >&2; exit 1; }
done
[ -x "$checker" ] || { echo "versus-ubo: build $checker first (make build)" >&2; exit 1; }
for list in easylist.txt easyprivacy.txt; do
    [ -r "$lists/$list" ] || { echo "versus-ubo: $lists/$list is missing (webext-ublock-origin-chromium)" >&2; exit 1; }
done
if [ ! -f "$work/node_modules/@gorhill/ubo-core/index.js" ]; then
    echo "installing @gorhill/ubo-core into $work" >&2
    npm install --prefix "$work" --no-save --no-audit --no-fund @gorhill/ubo-core >&2
fi
version=$(node -p "require('$work/node_modules/@gorhill/ubo-core/package.json').version")

python3 "$here/make_requests.py" "$count" 1 "$lists/easylist.txt" "$lists/easyprivacy.txt" \
    > "$work/requests.tsv"

i=1
while [ "$i" -le "$rounds" ]; do
    "$checker" --why "$work/requests.tsv" "$lists/easylist.txt" "$lists/easyprivacy.txt" \
        > "$work/velmora.out" 2>> "$work/velmora.figures.$$"
    node --expose-gc "$here/ubo_checker.mjs" --why "$work" "$work/requests.tsv" \
        "$lists/easylist.txt" "$lists/easyprivacy.txt" > "$work/ubo.out" 2>> "$work/ubo.figures.$$"
    i=$((i + 1))
done

python3 - "$work" "$version" "$rounds" "$$" <<'PY'
import collections, statistics, sys
work, version, rounds, pid = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]

def figures(path):
    runs = []
    with open(path) as f:
        for line in f:
            if "median_ns=" in line:
                runs.append({k: float(v) for k, v in (p.split("=", 1) for p in line.split())})
    return runs

ours, theirs = figures(f"{work}/velmora.figures.{pid}"), figures(f"{work}/ubo.figures.{pid}")
requests = [l.rstrip("\n").split("\t") for l in open(f"{work}/requests.tsv")]
mine = [l.rstrip("\n").split("\t") for l in open(f"{work}/velmora.out")]
ubo = [l.rstrip("\n").split("\t") for l in open(f"{work}/ubo.out")]
same = sum(1 for a, b in zip(mine, ubo) if a[0] == b[0])
print(f"uBlock Origin core {version}; {len(requests)} requests; {rounds} rounds taking turns")
print(f"same decision: {same} of {len(requests)} = {100.0 * same / len(requests):.3f} %")
blocked_ours = sum(1 for a in mine if a[0] == "block")
blocked_ubo = sum(1 for b in ubo if b[0] == "block")
print(f"blocked: Velmora {blocked_ours}, uBO {blocked_ubo}")

def show(name, key, unit, goal=None):
    a = [r[key] for r in ours if key in r]
    b = [r[key] for r in theirs if key in r]
    if not a or not b:
        return
    ma, mb = statistics.median(a), statistics.median(b)
    ratio = ma / mb if mb else float("inf")
    line = (f"{name:28} Velmora {ma:10.1f} {unit} (min {min(a):.1f}, max {max(a):.1f})   "
            f"uBO {mb:10.1f} {unit} (min {min(b):.1f}, max {max(b):.1f})   ratio {ratio:.2f}")
    if goal:
        line += f"   goal {goal}"
    print(line)

show("parse and build", "load_ms", "ms", "<= 1.00")
show("median per request", "median_ns", "ns", "<= 0.50")
show("99th percentile per request", "p99_ns", "ns")
show("compiled cache loaded", "cache_ms", "ms", "Velmora <= 30 ms")
show("engine size", "memory_mb", "MB", "Velmora <= 40 MB")
for r in ours[:1]:
    print(f"Velmora: {int(r['network_filters'])} network filters, {int(r['hiding_rules'])} hiding "
          f"rules, {int(r['skipped'])} lines left out; compiled cache {r['cache_mb']:.1f} MB; "
          f"requests decided otherwise by the engine from the cache: {int(r['cache_differs'])}")
print("(uBO's engine size is the growth of node's heap and buffers while it read the lists; its cache is "
      "its own serialized form, loaded from memory)")

groups = collections.defaultdict(list)
for req, a, b in zip(requests, mine, ubo):
    if a[0] != b[0]:
        groups[(a[0], a[1] if len(a) > 1 else "", b[1] if len(b) > 1 else "")].append(req)
if groups:
    print(f"\nrequests decided otherwise ({len(requests) - same}), by the filters that decided:")
for (decision, our_filter, ubo_filter), reqs in sorted(groups.items(), key=lambda g: -len(g[1])):
    print(f"  {len(reqs):6}  Velmora {decision} by {our_filter or '(no filter)'}; "
          f"uBO {'allow' if decision == 'block' else 'block'} by {ubo_filter or '(no filter)'}")
    print(f"          e.g. {' '.join(reqs[0])}")
PY
rm -f "$work/velmora.figures.$$" "$work/ubo.figures.$$"
