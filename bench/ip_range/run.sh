#!/usr/bin/env bash
# IP range: the lookup window's real range run against a local keep-alive server that answers
# each request after 20 ms (what a user waits for against a real service), next to one curl
# process fetching the same 256 addresses over one connection; the same pair against a server
# that answers at once (the client's own cost, for information only); and, over 16,384
# addresses at once, the time per address over the last 256 against 256 near the start
# (nothing may grow with the result box).
# Rounds are interleaved and each figure is a median. Usage: run.sh BUILD_DIR ROUNDS
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
server=$build/bench/ip_range/bench_ip_location_server
driver=$build/bench/ip_range/bench_ip_range
export QT_QPA_PLATFORM=offscreen
delay_ms=20

if [ ! -x "$server" ] || [ ! -x "$driver" ]; then
    echo "ip_range_256|failed: the benchmark programs are not built in $build|-|1.05|"
    exit 1
fi
errors=$(mktemp)
ports=$(mktemp -d)
# Each server runs while its input, held here, stays open; it prints its port first.
exec {slow_in}> >(exec "$server" "$delay_ms" >"$ports/slow")
exec {fast_in}> >(exec "$server" 0 >"$ports/fast")
trap 'exec {slow_in}>&- {fast_in}>&-; sleep 0.2; rm -rf "$errors" "$ports"' EXIT
port_of() {
    local i
    for i in $(seq 100); do
        [ -s "$ports/$1" ] && { head -1 "$ports/$1"; return; }
        sleep 0.05
    done
}
slow_port=$(port_of slow)
fast_port=$(port_of fast)
if [ -z "$slow_port" ] || [ -z "$fast_port" ]; then
    echo "ip_range_256|failed: the location server did not start|-|1.05|"
    exit 1
fi

urls_for() {
    local i
    for i in $(seq 0 255); do
        echo "http://127.0.0.1:$1/ip/index.asp?ip=1.2.0.$i&Submit=%B2%E9%D1%AF"
    done
}

# A run that fails still gives its row, with what went wrong (on the script's own output,
# also from inside a command substitution).
exec 3>&1
fail() {
    echo "$1|failed: $(tr '\n' ' ' <"$errors" | cut -c1-120)|-|$2|" >&3
    exit 1
}

curl_ms() { # ROW TARGET URL...
    local row=$1 target=$2 start end
    shift 2
    start=$(date +%s%N)
    curl -s --fail "$@" >/dev/null 2>"$errors" || fail "$row" "$target"
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.3f", ns / 1e6}'
}
run_ms() { # ROW TARGET PORT
    local out
    out=$("$driver" "$3" 256 2>"$errors") || fail "$1" "$2"
    echo "${out%% *}"
}

# The program against one curl process on one server: a warm-up of each, then rounds in
# alternating order. Prints "program_ms curl_ms ratio".
compare() { # ROW TARGET PORT
    local row=$1 target=$2 port=$3 urls curls=() runs=() c r i
    mapfile -t urls < <(urls_for "$port")
    curl_ms "$row" "$target" "${urls[@]}" >/dev/null
    run_ms "$row" "$target" "$port" >/dev/null
    for ((i = 0; i < rounds; i++)); do
        if ((i % 2 == 0)); then
            curls+=("$(curl_ms "$row" "$target" "${urls[@]}")")
            runs+=("$(run_ms "$row" "$target" "$port")")
        else
            runs+=("$(run_ms "$row" "$target" "$port")")
            curls+=("$(curl_ms "$row" "$target" "${urls[@]}")")
        fi
    done
    c=$(median_of "${curls[@]}")
    r=$(median_of "${runs[@]}")
    echo "$r $c $(awk -v r="$r" -v c="$c" 'BEGIN {printf "%.2f", r / c}')"
}

read -r r c ratio <<<"$(compare ip_range_256 1.05 "$slow_port")"
echo "ip_range_256|RunIpQuery ${r} ms vs one curl ${c} ms for 256 addresses, server answers after ${delay_ms} ms (median of ${rounds})|${ratio}|1.05|same keep-alive server"

read -r r c ratio <<<"$(compare ip_range_256_0ms info "$fast_port")"
echo "ip_range_256_0ms|RunIpQuery ${r} ms vs one curl ${c} ms for 256 addresses, server answers at once (median of ${rounds})|${ratio}|info|the client's own cost; no target"

# The long run, at once: each round gives its own late/early ratio.
long_rounds=$((rounds < 3 ? rounds : 3))
ratios=() growth=() totals=() earlies=() lates=()
for ((i = 0; i < long_rounds; i++)); do
    out=$("$driver" "$fast_port" 16384 2>"$errors") || fail ip_range_16384 1.20
    read -r total early late rss0 rss1 <<<"$out"
    ratios+=("$(awk -v a="$late" -v b="$early" 'BEGIN {printf "%.3f", a / b}')")
    earlies+=("$early") lates+=("$late")
    growth+=("$(((rss1 - rss0) / 1024))")
    totals+=("$total")
done
ratio=$(median_of "${ratios[@]}")
g=$(median_of "${growth[@]}")
t=$(median_of "${totals[@]}")
e=$(median_of "${earlies[@]}")
l=$(median_of "${lates[@]}")
echo "ip_range_16384|per address: last 256 ${l} us vs 256 near the start ${e} us of 16384 (median of ${long_rounds}; whole run ${t} ms)|$(printf '%.2f' "$ratio")|1.20|memory grew ${g} MB over the run"
