#!/usr/bin/env bash
# IP range: the lookup window's real range run against a local keep-alive server, next to one
# curl process fetching the same 256 addresses over one connection; and, over 16,384
# addresses, the time per address over the last 256 against 256 near the start (nothing may
# grow with the result box).
# Rounds are interleaved and each figure is a median. Usage: run.sh BUILD_DIR ROUNDS
set -euo pipefail
build=$1
rounds=${2:-5}
server=$build/bench/ip_range/bench_ip_location_server
driver=$build/bench/ip_range/bench_ip_range
export QT_QPA_PLATFORM=offscreen

if [ ! -x "$server" ] || [ ! -x "$driver" ]; then
    echo "ip_range_256|failed: the benchmark programs are not built in $build|-|1.50|"
    exit 1
fi
coproc SERVER { "$server"; }
read -r -u "${SERVER[0]}" port
# Closing the server's input ends it.
trap 'exec {SERVER[1]}>&-; wait; rm -f "$errors"' EXIT

urls=()
for i in $(seq 0 255); do
    urls+=("http://127.0.0.1:$port/ip/index.asp?ip=1.2.0.$i&Submit=%B2%E9%D1%AF")
done

errors=$(mktemp)
# A run that fails still gives its row, with what went wrong (on the script's own output,
# also from inside a command substitution).
exec 3>&1
fail() {
    echo "$1|failed: $(tr '\n' ' ' <"$errors" | cut -c1-120)|-|$2|" >&3
    exit 1
}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
curl_ms() {
    local start end
    start=$(date +%s%N)
    curl -s --fail "${urls[@]}" >/dev/null 2>"$errors" || fail ip_range_256 1.50
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.3f", ns / 1e6}'
}
run_ms() {
    local out
    out=$("$driver" "$port" 256 2>"$errors") || fail ip_range_256 1.50
    echo "${out%% *}"
}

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
ratios=() growth=() totals=() earlies=() lates=()
for ((i = 0; i < long_rounds; i++)); do
    out=$("$driver" "$port" 16384 2>"$errors") || fail ip_range_16384 1.20
    read -r total early late rss0 rss1 <<<"$out"
    ratios+=("$(awk -v a="$late" -v b="$early" 'BEGIN {printf "%.3f", a / b}')")
    earlies+=("$early") lates+=("$late")
    growth+=("$(((rss1 - rss0) / 1024))")
    totals+=("$total")
done
ratio=$(printf '%s\n' "${ratios[@]}" | median)
g=$(printf '%s\n' "${growth[@]}" | median)
t=$(printf '%s\n' "${totals[@]}" | median)
e=$(printf '%s\n' "${earlies[@]}" | median)
l=$(printf '%s\n' "${lates[@]}" | median)
echo "ip_range_16384|per address: last 256 ${l} us vs 256 near the start ${e} us of 16384 (median of ${long_rounds}; whole run ${t} ms)|$(printf '%.2f' "$ratio")|1.20|memory grew ${g} MB over the run"
