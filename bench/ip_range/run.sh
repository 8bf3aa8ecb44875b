#!/usr/bin/env bash
# IP range: the lookup window's real range run against a local keep-alive server, next to one
# curl process fetching the same 256 addresses over one connection; and, over 16,384
# addresses, the last 256 against 256 near the start (nothing may grow with the result box).
# Rounds are interleaved and each figure is a median. Usage: run.sh BUILD_DIR ROUNDS
set -euo pipefail
build=$1
rounds=${2:-5}
server=$build/bench/ip_range/bench_ip_location_server
driver=$build/bench/ip_range/bench_ip_range
export QT_QPA_PLATFORM=offscreen

coproc SERVER { "$server"; }
read -r -u "${SERVER[0]}" port
# Closing the server's input ends it.
trap 'exec {SERVER[1]}>&-; wait' EXIT

urls=()
for i in $(seq 0 255); do
    urls+=("http://127.0.0.1:$port/ip/index.asp?ip=1.2.0.$i&Submit=%B2%E9%D1%AF")
done

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
curl_ms() {
    local start end
    start=$(date +%s%N)
    curl -s --fail "${urls[@]}" >/dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.3f", ns / 1e6}'
}
run_ms() { "$driver" "$port" 256 2>/dev/null | awk '{print $1}'; }

# A warm-up of each, then rounds in alternating order.
curl_ms >/dev/null
run_ms >/dev/null
curls=() runs=()
for ((i = 0; i < rounds; i++)); do
    if ((i % 2 == 0)); then
        curls+=("$(curl_ms)"); runs+=("$(run_ms)")
    else
        runs+=("$(run_ms)"); curls+=("$(curl_ms)")
    fi
done
c=$(printf '%s\n' "${curls[@]}" | median)
r=$(printf '%s\n' "${runs[@]}" | median)
ratio=$(awk -v r="$r" -v c="$c" 'BEGIN {printf "%.2f", r / c}')
echo "ip_range_256|RunIpQuery ${r} ms vs one curl ${c} ms for 256 addresses (median of ${rounds})|${ratio}|1.50|same keep-alive server"

# The long run: each round gives its own late/early ratio.
long_rounds=$((rounds < 3 ? rounds : 3))
ratios=() growth=() totals=()
for ((i = 0; i < long_rounds; i++)); do
    read -r total first last rss0 rss1 < <("$driver" "$port" 16384 2>/dev/null)
    ratios+=("$(awk -v a="$last" -v b="$first" 'BEGIN {printf "%.3f", a / b}')")
    growth+=("$(((rss1 - rss0) / 1024))")
    totals+=("$total")
done
ratio=$(printf '%s\n' "${ratios[@]}" | median)
g=$(printf '%s\n' "${growth[@]}" | median)
t=$(printf '%s\n' "${totals[@]}" | median)
echo "ip_range_16384|last 256 vs 256 near the start of 16384 addresses (median of ${long_rounds}; whole run ${t} ms)|$(printf '%.2f' "$ratio")|1.20|memory grew ${g} MB over the run"
