#!/usr/bin/env bash
# Batch watermark: the 29 pictures of the benchmark corpus through the composer's own
# runBatchWatermark with a 200 x 200 translucent watermark at the bottom right (transparency 50,
# 20 pixels from the corner), against ImageMagick doing the same one picture at a time
# (composite -dissolve 50 -gravity southeast -geometry +20+20) and against the codec floor (every
# picture decoded and encoded at full size on two threads, no blend); interleaved rounds, medians
# compared; then the program's peak memory.
# Usage: run.sh BUILD_DIR ROUNDS, with BENCH_CORPUS set (bench/run.sh does).
# Prints one line per figure: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
corpus=${BENCH_CORPUS:?BENCH_CORPUS: the benchmark corpus folder}
driver=$build/bench/batch_watermark/bench_batch_watermark
floor=$build/bench/batch_watermark/bench_codec_floor
require_built batch_watermark "$driver" "$floor"

make_workdir
export QT_QPA_PLATFORM=offscreen


corpus_pictures "$corpus" jpg gif bmp
mark=$work/mark.png
convert -size 200x200 xc:none -fill 'rgba(255,255,255,0.6)' -draw 'roundrectangle 0,0 199,199 24,24' \
    -fill 'rgba(200,0,40,0.9)' -draw 'circle 100,100 100,30' "$mark"
background=${pictures[0]}

# Each run prints "seconds peak-kB".
run_program() {
    rm -rf "$work/program" && mkdir "$work/program"
    if ! /usr/bin/time -f %M -o "$work/program.kb" env -u DISPLAY "$driver" "$background" "$mark" 20 "$work/program" "${pictures[@]}" >"$work/program.log" 2>"$work/program.err"; then
        echo "batch_watermark: the batch failed:" >&2
        cat "$work/program.err" >&2
        exit 1
    fi
    echo "$(awk '$1 == "seconds" {print $2}' "$work/program.log") $(cat "$work/program.kb")"
}
run_floor() { codec_floor_seconds batch_watermark "$floor"; }
run_magick() {
    rm -rf "$work/magick" && mkdir "$work/magick"
    local start end
    start=$(now)
    for picture in "${pictures[@]}"; do
        composite -dissolve 50 -gravity southeast -geometry +20+20 "$mark" "$picture" "$work/magick/$(basename "$picture")"
    done
    end=$(now)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.3f\n", ns / 1e9}'
}

run_program >/dev/null
run_floor >/dev/null
program=() floors=() magick=()
for ((i = 0; i < rounds; i++)); do
    program+=("$(run_program)")
    floors+=("$(run_floor)")
    magick+=("$(run_magick)")
done
p=$(printf '%s\n' "${program[@]}" | awk '{print $1}' | median)
f=$(median_of "${floors[@]}")
m=$(median_of "${magick[@]}")
kb=$(printf '%s\n' "${program[@]}" | awk '{print $2}' | sort -n | tail -1)
n=${#pictures[@]}
echo "watermark_im|runBatchWatermark ${p} s vs ImageMagick composite per picture ${m} s, ${n} pictures (median of ${rounds})|$(ratio "$p" "$m")|0.40|"
echo "watermark_floor|runBatchWatermark ${p} s vs decode+encode floor ${f} s (2 threads)|$(ratio "$p" "$f")|1.15|"
echo "watermark_mem|peak resident ${kb} kB, highest of ${rounds}|$((kb / 1024)) MB|< 1024 MB|whole process, Qt and the window included"
