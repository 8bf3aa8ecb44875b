#!/usr/bin/env bash
# The other database formats, side by side:
#  - in-process lookups of 1,000,000 random addresses: qqwry.dat (target 5 million a second),
#    the ZX IPv6 file (target 3 million), an .mmdb against libmaxminddb's own loop over the
#    same addresses (target within 1.2x);
#  - zorvelta ip --find 北京 联通 over the bundled database (target 0.5 s);
#  - zorvelta ip --summary over 1,048,576 addresses against the same addresses as plain TSV
#    (target at most 2x).
# The files are those the tests read (scripts/fetch-ip-test-data.sh). Rounds interleaved,
# medians. Usage: run.sh BUILD_DIR ROUNDS
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
driver=$build/bench/ip_formats/bench_ip_formats
program=$build/zorvelta
data=$build/ip-test-data
"$(dirname "$0")/../../scripts/fetch-ip-test-data.sh" "$build" >&2 || true
for f in qqwry.dat ipv6wry.db geo-whois-asn-country.mmdb; do
    if [ ! -f "$data/$f" ]; then
        echo "ip_formats|skipped: no $data/$f (set-up could not fetch it)|-|1.00|"
        exit 0
    fi
done
export ZORVELTA_IP_DB=$build/qqwry.ipdb
unset ZORVELTA_IP_HOST DISPLAY

qs=() zs=() os=() ts=()
for ((i = 0; i < rounds; i++)); do
    read -r q z o t <<<"$("$driver" "$data/qqwry.dat" "$data/ipv6wry.db" "$data/geo-whois-asn-country.mmdb")"
    qs+=("$q") zs+=("$z") os+=("$o") ts+=("$t")
done
q=$(median_of "${qs[@]}") z=$(median_of "${zs[@]}") o=$(median_of "${os[@]}") t=$(median_of "${ts[@]}")
echo "ip_qqwry|$(awk -v n="$q" 'BEGIN {printf "%.2f", n / 1e6}') million qqwry.dat answers a second (median of ${rounds})|$(awk -v n="$q" 'BEGIN {printf "%.2f", 5e6 / n}')|1.00|target 5 million a second; ratio is target over measured"
echo "ip_zx|$(awk -v n="$z" 'BEGIN {printf "%.2f", n / 1e6}') million ZX IPv6 answers a second (median of ${rounds})|$(awk -v n="$z" 'BEGIN {printf "%.2f", 3e6 / n}')|1.00|target 3 million a second"
echo "ip_mmdb|ours $(awk -v n="$o" 'BEGIN {printf "%.2f", n / 1e6}') million a second vs libmaxminddb's loop $(awk -v n="$t" 'BEGIN {printf "%.2f", n / 1e6}') million|$(awk -v o="$o" -v t="$t" 'BEGIN {printf "%.2f", t / o}')|1.20|ratio is libmaxminddb's rate over ours"

finds=() sums=() tsvs=()
for ((i = 0; i < rounds; i++)); do
    t0=$(now); "$program" ip --find 北京 联通 --format tsv >/dev/null; t1=$(now)
    finds+=("$(((t1 - t0) / 1000000))")
    t0=$(now); "$program" ip --summary --by region 1.0.0.0/12 --format tsv >/dev/null; t1=$(now)
    sums+=("$(((t1 - t0) / 1000000))")
    t0=$(now); "$program" ip 1.0.0.0/12 --format tsv >/dev/null; t1=$(now)
    tsvs+=("$(((t1 - t0) / 1000000))")
done
f=$(median_of "${finds[@]}") s=$(median_of "${sums[@]}") p=$(median_of "${tsvs[@]}")
echo "ip_find|ip --find 北京 联通 over the bundled database ${f} ms (median of ${rounds})|$(awk -v f="$f" 'BEGIN {printf "%.2f", f / 500}')|1.00|target 0.5 s; ratio is measured over target"
echo "ip_summary|ip --summary of 1.0.0.0/12 ${s} ms vs the same as TSV ${p} ms|$(awk -v s="$s" -v p="$p" 'BEGIN {printf "%.2f", s / p}')|2.00|"
