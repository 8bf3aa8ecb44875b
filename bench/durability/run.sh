#!/usr/bin/env bash
# What flushing costs the batch runs: every output is fsync'ed before it is named and its folder
# after the run. `zorvelta resize` (the designed batch) and `zorvelta watermark` on the corpus,
# as they are against the same runs under eatmydata (which turns fsync into nothing),
# interleaved over several rounds, medians of wall time compared.
# Usage: run.sh BUILD_DIR ROUNDS, with BENCH_CORPUS set (bench/run.sh does).
# Prints one line per figure: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
corpus=${BENCH_CORPUS:?BENCH_CORPUS: the benchmark corpus folder}
program=$build/zorvelta
require_built durability "$program"
command -v eatmydata >/dev/null || { echo "durability: eatmydata is not installed" >&2; exit 1; }

make_workdir
corpus_pictures "$corpus" jpg jpeg
convert -size 120x40 xc:'#cc2222' "$work/mark.png"

# run_job WRAPPER JOB: the job's wall time in milliseconds, WRAPPER (eatmydata or env) before it.
run_job() {
    local wrapper=$1 job=$2 start end
    rm -rf "$work/out" && mkdir "$work/out"
    start=$(now)
    case $job in
        resize) $wrapper env -u DISPLAY -u QT_QPA_PLATFORM "$program" resize "$corpus" "$work/out" ;;
        watermark) $wrapper env -u DISPLAY -u QT_QPA_PLATFORM "$program" watermark \
            --mark "$work/mark.png" --out "$work/out" "${pictures[@]}" ;;
    esac >/dev/null 2>"$work/err" || {
        # Exit 1 only names pictures that could not be read; anything else is a failure.
        [ $? -eq 1 ] || { cat "$work/err" >&2; exit 1; }
    }
    end=$(now)
    echo $(((end - start) / 1000000))
}

for job in resize watermark; do
    run_job env "$job" >/dev/null
    run_job eatmydata "$job" >/dev/null
    synced=() unsynced=()
    for ((i = 0; i < rounds; i++)); do
        synced+=("$(run_job env "$job")")
        unsynced+=("$(run_job eatmydata "$job")")
    done
    s_ms=$(median_of "${synced[@]}")
    u_ms=$(median_of "${unsynced[@]}")
    echo "fsync_$job|zorvelta $job ${s_ms} ms flushed vs ${u_ms} ms unflushed (eatmydata), $(find "$work/out" -type f | wc -l) files (median of ${rounds})|$(ratio "$s_ms" "$u_ms")|1.10|what fsync costs"
done
