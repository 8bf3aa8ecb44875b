#!/usr/bin/env bash
# Batch resize: the whole benchmark corpus through the resize window's own RunBatchResize
# (670 x 990, strip 40) against the decode + encode floor (qtpipe --mode floor --threads 2),
# interleaved over several rounds, medians compared; then the program's peak memory, and the
# quality of its pictures against ImageMagick's resize of the same pictures (PSNR).
# Usage: run.sh BUILD_DIR ROUNDS, with BENCH_CORPUS and BENCH_QTPIPE set (bench/run.sh does).
# Prints one line per figure: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
corpus=${BENCH_CORPUS:?BENCH_CORPUS: the benchmark corpus folder}
qtpipe=${BENCH_QTPIPE:?BENCH_QTPIPE: the floor program}
driver=$build/bench/batch_resize/bench_batch_resize
require_built batch_resize "$driver"

make_workdir
export QT_QPA_PLATFORM=offscreen


# Each run prints "in-process-seconds wall-seconds peak-kB".
run_floor() {
    rm -rf "$work/floor" && mkdir "$work/floor"
    local start end
    start=$(now)
    if ! /usr/bin/time -f %M -o "$work/floor.kb" "$qtpipe" --mode floor --threads 2 "$corpus" "$work/floor" 2>"$work/floor.log"; then
        echo "batch_resize: the floor program failed:" >&2
        cat "$work/floor.log" >&2
        exit 1
    fi
    end=$(now)
    local inside
    inside=$(sed -n 's/.* \([0-9.]*\) s in-process.*/\1/p' "$work/floor.log")
    echo "$inside $(((end - start) / 1000000)) $(cat "$work/floor.kb")"
}
run_program() {
    rm -rf "$work/program" && mkdir "$work/program"
    local start end
    start=$(now)
    # The driver draws offscreen; given an X server, Qt's offscreen platform would still load
    # the GL drivers (about 57 MB), which is no part of the picture work being measured.
    if ! /usr/bin/time -f %M -o "$work/program.kb" env -u DISPLAY "$driver" "$corpus" "$work/program" --list "$work/order.txt" >"$work/program.log" 2>"$work/program.err"; then
        echo "batch_resize: the batch run failed:" >&2
        cat "$work/program.err" >&2
        exit 1
    fi
    end=$(now)
    echo "$(awk '$1 == "seconds" {print $2}' "$work/program.log") $(((end - start) / 1000000)) $(cat "$work/program.kb")"
}

# One warm-up each, so no round pays for a cold disk cache.
run_floor >/dev/null
run_program >/dev/null
floor=() program=()
for ((i = 0; i < rounds; i++)); do
    floor+=("$(run_floor)")
    program+=("$(run_program)")
done
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}'; }
f_in=$(column 1 "${floor[@]}" | median)
p_in=$(column 1 "${program[@]}" | median)
f_wall=$(column 2 "${floor[@]}" | median)
p_wall=$(column 2 "${program[@]}" | median)
f_kb=$(column 3 "${floor[@]}" | sort -n | tail -1)
p_kb=$(column 3 "${program[@]}" | sort -n | tail -1)
ratio=$(ratio "$p_in" "$f_in")
wall_ratio=$(ratio "$p_wall" "$f_wall")
count=$(grep -c . "$work/order.txt")
echo "batch_resize|RunBatchResize ${p_in} s vs floor ${f_in} s, ${count} pictures (median of ${rounds})|${ratio}|1.20|whole process ${p_wall} ms vs ${f_wall} ms: ${wall_ratio}"
echo "batch_memory|peak resident ${p_kb} kB (floor ${f_kb} kB), highest of ${rounds}|$((p_kb / 1024)) MB|< 200 MB|whole process, Qt and the window included"

# Quality: every output of the last round against ImageMagick's resize of its source.
mkdir -p "$work/reference"
n=0
psnr=()
while IFS= read -r source; do
    [ -n "$source" ] || continue
    n=$((n + 1))
    reference=$work/reference/$n.jpg
    convert "$source[0]" -resize '670x1030!' -crop 670x990+0+0 +repage -quality 75 "$reference"
    value=$(compare -metric PSNR "$work/program/${n}_1.jpg" "$reference" null: 2>&1 || true)
    value=${value%% *}
    [ "$value" = inf ] && value=99
    psnr+=("$value $(basename "$source")")
done <"$work/order.txt"
p_median=$(printf '%s\n' "${psnr[@]}" | awk '{print $1}' | median)
worst=$(printf '%s\n' "${psnr[@]}" | sort -g | head -1)
echo "batch_quality|PSNR against ImageMagick: median ${p_median} dB, worst ${worst%% *} dB (${worst#* })|${p_median}/${worst%% *} dB|>= 38/30 dB|${n} pictures compared"
