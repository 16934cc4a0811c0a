#!/bin/sh
# Velmora's ICMP echo against iputils ping and traceroute, in the same run (as root).
#
#  1. The round-trip time of 500 echoes to 127.0.0.1 and to ::1, 2 ms apart, against
#     `ping` and `ping -6`: the medians of the two programs, their ratio and their difference
#     (goal: they differ by at most 5 us). Both take the reply's time from the kernel's
#     receive time stamp.
#  2. The trace of a route of network namespaces (client -> r1 -> r2 -> dest) against
#     `traceroute -I -q 1`: the median wall time of 20 runs of each (goal: ratio at most 1.2).
#     Both are whole processes, start-up included. bench_icmp also reports the trace's own
#     time without its start-up; traceroute has no such figure, so that time is shown for
#     information and no ratio is made of it.
#  3. The same trace with r2 silent (it sends no Time Exceeded): the three probes of a TTL
#     sent together against the same trace with the probes sent one after the other, the
#     median wall time of 3 runs of each (goal: ratio at most 0.4).
#
# Usage: bench/ping-vs-iputils.sh [BUILD_DIR]    (bench_icmp must be built there)
set -eu

build=${1:-build}
tool=$(realpath "$build/bench/bench_icmp")
[ -x "$tool" ] || { echo "no $tool: build the project first" >&2; exit 1; }
[ "$(id -u)" = 0 ] || { echo "run as root (raw sockets, network namespaces)" >&2; exit 1; }

work=$(mktemp -d)
prefix="vlmb$$"
cleanup() {
    for n in c r1 r2 d; do ip netns del "$prefix-$n" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) printf "%.3f\n", v[(NR + 1) / 2];
                                        else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

rtt() { # rtt ADDRESS -4|-6: our median against that of iputils ping
    "$tool" rtt 500 "$1" 2 > "$work/velmora.rtt"
    ping "$2" -n -c 500 -i 0.002 "$1" | sed -n 's/.*time=\([0-9.]*\) ms.*/\1/p' > "$work/iputils.rtt"
    ours=$(median < "$work/velmora.rtt")
    theirs=$(median < "$work/iputils.rtt")
    echo "velmora median: $ours ms ($(wc -l < "$work/velmora.rtt") replies)"
    echo "iputils median: $theirs ms ($(wc -l < "$work/iputils.rtt") replies)"
    awk -v a="$ours" -v b="$theirs" 'BEGIN { d = (a - b) * 1000; if (d < 0) d = -d;
        printf "ratio velmora / iputils: %.2f\n", (b > 0 ? a / b : 0);
        printf "difference: %.1f us (goal <= 5): %s\n", d, d <= 5.0005 ? "met" : "NOT met" }'
}
echo "== round-trip time, 500 echoes to 127.0.0.1"
rtt 127.0.0.1 -4
echo "== round-trip time, 500 echoes to ::1, against ping -6"
rtt ::1 -6

echo "== trace of a namespace route, 20 runs each"
for n in c r1 r2 d; do ip netns add "$prefix-$n"; ip -n "$prefix-$n" link set lo up; done
ip link add c0 netns "$prefix-c" type veth peer name r1a netns "$prefix-r1"
ip link add r1b netns "$prefix-r1" type veth peer name r2a netns "$prefix-r2"
ip link add r2b netns "$prefix-r2" type veth peer name d0 netns "$prefix-d"
nsip() { ns=$1; shift; ip -n "$prefix-$ns" "$@"; }
nsip c addr add 10.77.1.2/24 dev c0; nsip c link set c0 up; nsip c route add default via 10.77.1.1
nsip r1 addr add 10.77.1.1/24 dev r1a; nsip r1 addr add 10.77.2.1/24 dev r1b
nsip r1 link set r1a up; nsip r1 link set r1b up; nsip r1 route add 10.77.3.0/24 via 10.77.2.2
nsip r2 addr add 10.77.2.2/24 dev r2a; nsip r2 addr add 10.77.3.1/24 dev r2b
nsip r2 link set r2a up; nsip r2 link set r2b up; nsip r2 route add 10.77.1.0/24 via 10.77.2.1
nsip d addr add 10.77.3.2/24 dev d0; nsip d link set d0 up; nsip d route add default via 10.77.3.1
for r in r1 r2; do
    ip netns exec "$prefix-$r" sh -c \
        'echo 1 > /proc/sys/net/ipv4/ip_forward; echo 0 > /proc/sys/net/ipv4/icmp_ratelimit'
done

wall() { # median wall time in ms of RUNS (default 20) runs of a command in the client namespace
    for i in $(seq "${RUNS:-20}"); do
        start=$(date +%s%N)
        ip netns exec "$prefix-c" "$@" > "$work/out" 2>> "$work/inner"
        end=$(date +%s%N)
        echo $(( (end - start) / 1000 ))
    done | median | awk '{ printf "%.3f\n", $1 / 1000 }'
}
ip netns exec "$prefix-c" "$tool" trace 10.77.3.2 > "$work/velmora.trace" 2> /dev/null
grep -q "Route Trace has Completed" "$work/velmora.trace" || { cat "$work/velmora.trace"; exit 1; }
ours=$(wall "$tool" trace 10.77.3.2)
inner=$(median < "$work/inner")
theirs=$(wall traceroute -I -q 1 -n 10.77.3.2)
echo "velmora trace, whole process: $ours ms (of which the trace itself: $inner ms)"
echo "traceroute -I -q 1, whole process: $theirs ms"
awk -v a="$ours" -v b="$theirs" 'BEGIN { r = a / b;
    printf "ratio, whole process: %.2f (goal <= 1.2): %s\n", r, r <= 1.2 ? "met" : "NOT met" }'

echo "== trace with a silent router, probes together against one after the other, 3 runs each"
ip netns exec "$prefix-r2" nft add table ip quiet
ip netns exec "$prefix-r2" nft add chain ip quiet out '{ type filter hook output priority 0 ; }'
ip netns exec "$prefix-r2" nft add rule ip quiet out icmp type time-exceeded drop
ip netns exec "$prefix-c" "$tool" trace 10.77.3.2 > "$work/velmora.trace" 2> /dev/null
grep -q "Hop # 02  \*" "$work/velmora.trace" || { cat "$work/velmora.trace"; exit 1; }
together=$(RUNS=3 wall "$tool" trace 10.77.3.2)
apart=$(RUNS=3 wall "$tool" trace 10.77.3.2 sequential)
echo "probes together: $together ms"
echo "probes one after the other: $apart ms"
awk -v a="$together" -v b="$apart" 'BEGIN { r = a / b;
    printf "ratio: %.2f (goal <= 0.4): %s\n", r, r <= 0.4 ? "met" : "NOT met" }'
