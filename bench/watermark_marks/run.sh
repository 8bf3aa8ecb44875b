#!/usr/bin/env bash
# Text and tiled watermarks: the 29 pictures of the benchmark corpus through `zorvelta
# watermark` as one process, against ImageMagick writing the same text one picture at a time
# (convert -gravity southeast -pointsize P -fill '#ffffff80' -annotate +10+10 TEXT) and against
# the codec floor (every picture decoded and encoded at full size on two threads, no mark);
# interleaved rounds, medians compared.
# Usage: run.sh BUILD_DIR ROUNDS, with BENCH_CORPUS set (bench/run.sh does).
# Prints one line per figure: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
corpus=${BENCH_CORPUS:?BENCH_CORPUS: the benchmark corpus folder}
program=$build/zorvelta
floor=$build/bench/batch_watermark/bench_codec_floor
require_built watermark_marks "$program" "$floor"

make_workdir
export QT_QPA_PLATFORM=offscreen

corpus_pictures "$corpus" jpg gif bmp
text='© Zorvelta 2026'
mark=$work/mark.png
convert -size 200x120 xc:none -fill 'rgba(255,255,255,0.7)' -draw 'roundrectangle 0,0 199,119 20,20' \
    -fill 'rgba(200,0,40,0.9)' -draw 'circle 100,60 100,20' "$mark"

# Each prints the seconds it took.
timed() {
    local start end
    start=$(now)
    "$@" >"$work/run.log" 2>&1 || { echo "watermark_marks: failed: $*" >&2; cat "$work/run.log" >&2; exit 1; }
    end=$(now)
    awk -v ns=$((end - start)) 'BEGIN {printf "%.3f\n", ns / 1e9}'
}
run_text() {
    rm -rf "$work/text" && mkdir "$work/text"
    timed env -u DISPLAY "$program" watermark --text "$text" --size 3 --opacity 50 --corner se \
        --margin 10 --out "$work/text" "${pictures[@]}"
}
run_tiled() {
    rm -rf "$work/tiled" && mkdir "$work/tiled"
    timed env -u DISPLAY "$program" watermark --mark "$mark" --size 10 --opacity 50 --tile \
        --spacing 10 --angle 30 --out "$work/tiled" "${pictures[@]}"
}
run_floor() { codec_floor_seconds watermark_marks "$floor"; }
magick_all() {
    for picture in "${pictures[@]}"; do
        convert "$picture" -gravity southeast -pointsize 60 -fill '#ffffff80' -annotate +10+10 "$text" \
            "$work/magick/$(basename "$picture")"
    done
}
run_magick() {
    rm -rf "$work/magick" && mkdir "$work/magick"
    timed magick_all
}

run_text >/dev/null
run_floor >/dev/null
texts=() tiles=() floors=() magick=()
for ((i = 0; i < rounds; i++)); do
    texts+=("$(run_text)")
    tiles+=("$(run_tiled)")
    floors+=("$(run_floor)")
    magick+=("$(run_magick)")
done
t=$(median_of "${texts[@]}")
l=$(median_of "${tiles[@]}")
f=$(median_of "${floors[@]}")
m=$(median_of "${magick[@]}")
n=${#pictures[@]}
echo "text_mark_im|zorvelta watermark --text ${t} s vs ImageMagick convert -annotate per picture ${m} s, ${n} pictures (median of ${rounds})|$(ratio "$t" "$m")|0.25|"
echo "text_mark_floor|zorvelta watermark --text ${t} s vs decode+encode floor ${f} s (2 threads)|$(ratio "$t" "$f")|1.15|whole process"
echo "tiled_floor|zorvelta watermark --tile ${l} s vs decode+encode floor ${f} s (2 threads)|$(ratio "$l" "$f")|1.3|whole process"
