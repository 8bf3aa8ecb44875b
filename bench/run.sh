#!/usr/bin/env bash
# Runs every benchmark and prints a table: each figure is a ratio against a baseline measured
# side by side in the same run. Needs ../shared/bench (the corpus builder and the floor program).
#   bench/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
shared=$(cd .. && pwd)/shared/bench
if [ ! -d "$shared" ]; then
    echo "bench: ../shared/bench is not here; the benchmarks need its corpus builder and floor program." >&2
    exit 1
fi
rounds=${1:-5}

# What the benchmarks need beyond the program's own packages.
extra=(libjpeg62-turbo-dev libjpeg-turbo-progs imagemagick xdotool curl procps libvips-tools eatmydata time)
scripts/install-packages.sh "${extra[@]}"

build=$root/build-bench
# The drivers link the test support library (scripted desktop, test servers).
scripts/setup.sh "$build" -DCMAKE_BUILD_TYPE=Release -DZORVELTA_BENCH=ON -DZORVELTA_TESTS=ON
cmake -S "$shared/floor" -B "$build/floor" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/floor" -j "$(nproc)" >/dev/null

corpus=$root/bench/out/corpus
if [ ! -f "$corpus/MANIFEST.tsv" ]; then
    bash "$shared/make-corpus.sh" "$corpus" "$root/bench/out/work"
fi

export BENCH_BUILD=$build BENCH_CORPUS=$corpus BENCH_QTPIPE=$build/floor/qtpipe BENCH_ROUNDS=$rounds
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1

rows=()
for dir in bench/*/; do
    [ -x "$dir/run.sh" ] || continue
    echo "running $(basename "$dir") ..." >&2
    while IFS= read -r line; do rows+=("$line"); done < <(xvfb-run -a -s "-screen 0 1280x1024x24" "$dir/run.sh" "$build" "$rounds")
done

printf '\n%-14s | %-70s | %-8s | %-8s | %s\n' benchmark measured ratio target notes
printf '%s\n' "---------------+------------------------------------------------------------------------+----------+----------+------"
for row in "${rows[@]}"; do
    IFS='|' read -r name measured ratio target notes <<<"$row"
    printf '%-14s | %-70s | %-8s | %-8s | %s\n' "$name" "$measured" "$ratio" "$target" "$notes"
done
