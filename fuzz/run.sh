#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UBSan) into build-fuzz/ and
# runs each of them for about SECONDS seconds, side by side. Exits non-zero when any target
# finds a crash, a leak, a hang or a broken rule; the input that did it is kept under
# build-fuzz/artifacts/. Usage: fuzz/run.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
targets=(page_scraper ip_range ipdb address_finder ip_corrections qqwry zx_ipv6 ip2region mmdb)

packages=(clang libclang-rt-14-dev cmake make qt6-base-dev libmaxminddb-dev)
scripts/install-packages.sh "${packages[@]}"

build=$root/build-fuzz
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# Seeds: our own, and for the scraper the shared GBK result pages when they are there.
seeds_for() {
    echo "$root/fuzz/seeds/$1"
    if [ "$1" = page_scraper ] && [ -d "$root/../shared/corpus/pages" ]; then
        echo "$root/../shared/corpus/pages"
    fi
}

pids=()
for t in "${targets[@]}"; do
    # New inputs go to the first folder, inside the build folder; seed folders are only read.
    mkdir -p "$build/corpus/$t" "$build/artifacts/$t"
    mapfile -t seeds < <(seeds_for "$t")
    "$build/${t}_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -dict="$root/fuzz/$t.dict" -artifact_prefix="$build/artifacts/$t/" -print_final_stats=1 \
        "$build/corpus/$t" "${seeds[@]}" >"$build/$t.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    rc=0
    wait "${pids[$i]}" || rc=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/$t.log" | grep -o '[0-9]*$' || true)
    if [ "$rc" -eq 0 ]; then
        echo "fuzz $t: no finding in ${seconds} s (${runs:-?} runs)"
    else
        failed=1
        artifact=$(grep -o "Test unit written to [^ ]*" "$build/$t.log" | tail -1 | sed 's/Test unit written to //' || true)
        echo "fuzz $t: FINDING (exit $rc), input ${artifact:-not written}; log $build/$t.log"
    fi
done
exit $failed
