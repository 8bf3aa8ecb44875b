#!/usr/bin/env bash
# The resizer's one pass from the shell, as whole processes: `zorvelta resize` with the long
# edge 1600, a text mark, the EXIF frame and JPEG 85 on the corpus's JPEG, GIF and BMP pictures,
# against the decode + encode floor program (qtpipe --mode floor --threads 2, at its own
# 670x990 and at the pass's 1600 and quality 85) and against
# ImageMagick doing the same pass with one `convert` per picture (resize, annotate, splice a
# white bar and annotate it); and the preview's update on a 24-megapixel photo. Medians of
# interleaved rounds.
# Usage: run.sh BUILD_DIR ROUNDS, with BENCH_CORPUS and BENCH_QTPIPE set (bench/run.sh does).
# Prints one line per figure: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
corpus=${BENCH_CORPUS:?BENCH_CORPUS: the benchmark corpus folder}
qtpipe=${BENCH_QTPIPE:?BENCH_QTPIPE: the floor program}
program=$build/zorvelta
driver=$build/bench/resize_pass/bench_pass_preview
require_built resize_pass "$program"

make_workdir

corpus_pictures "$corpus" jpg jpeg gif bmp

run_program() {
    rm -rf "$work/program" && mkdir "$work/program"
    local start end
    start=$(now)
    env -u DISPLAY -u QT_QPA_PLATFORM "$program" resize "$corpus" "$work/program" \
        --long-edge 1600 --text '© 小林 {拍摄日期}' --frame exif --quality 85 \
        >/dev/null 2>"$work/program.err" || {
        [ $? -eq 1 ] || { cat "$work/program.err" >&2; exit 1; }
    }
    end=$(now)
    echo $(((end - start) / 1000000))
}
# One convert per picture, two at a time as the program uses two cores: the first frame
# resized to a long edge of 1600, the text in the corner, an 8 % white bar spliced under it
# with the camera line and the exposure line written into it.
convert_one() {
    local picture=$1 out=$2
    convert "$picture[0]" -resize '1600x1600' \
        -gravity SouthEast -fill white -pointsize 40 -annotate +20+20 '(c) Kobayashi 2024-05-01' \
        -gravity South -background white -splice 0x128 \
        -gravity SouthWest -fill '#222222' -pointsize 40 -annotate +50+44 'Camera Lens' \
        -gravity SouthEast -fill '#666666' -annotate +50+44 '50mm f/1.8 1/125s ISO100' \
        -quality 85 "$out" 2>/dev/null || true
}
export -f convert_one
run_convert() {
    rm -rf "$work/convert" && mkdir "$work/convert"
    local start end
    start=$(now)
    for picture in "${pictures[@]}"; do
        printf '%s\0%s\0' "$picture" "$work/convert/$(basename "$picture").jpg"
    done | xargs -0 -n 2 -P 2 bash -c 'convert_one "$0" "$1"'
    end=$(now)
    echo $(((end - start) / 1000000))
}
run_floor() { qtpipe_floor_ms; }
# The floor of this job: decoded at the smallest eighth not below the 1600 box, 1600 across
# encoded at quality 85, no resampling, no drawing.
run_job_floor() { qtpipe_floor_ms --width 1600 --height 1600 --strip 0 --quality 85; }

run_program >/dev/null
run_convert >/dev/null
run_floor >/dev/null
run_job_floor >/dev/null
p=() c=() f=() j=()
for ((i = 0; i < rounds; i++)); do
    p+=("$(run_program)")
    c+=("$(run_convert)")
    f+=("$(run_floor)")
    j+=("$(run_job_floor)")
done
p_ms=$(median_of "${p[@]}")
c_ms=$(median_of "${c[@]}")
f_ms=$(median_of "${f[@]}")
j_ms=$(median_of "${j[@]}")
written=$(find "$work/program" -name '*.jpg' | wc -l)
echo "pass_floor|zorvelta resize pass ${p_ms} ms vs floor process ${f_ms} ms, ${written} of ${#pictures[@]} pictures (median of ${rounds})|$(ratio "$p_ms" "$f_ms")|1.25|long edge 1600, text mark, EXIF frame, JPEG 85"
echo "pass_job_floor|zorvelta resize pass ${p_ms} ms vs the floor at the pass's size ${j_ms} ms (median of ${rounds})|$(ratio "$p_ms" "$j_ms")|1.25|floor decoding for 1600 and encoding at 85"
echo "pass_convert|zorvelta resize pass ${p_ms} ms vs convert per picture ${c_ms} ms (median of ${rounds})|$(ratio "$p_ms" "$c_ms")|0.25|convert two at a time"
if [ -x "$driver" ]; then
    read -r median largest first full < <(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$driver" "$work" "$rounds")
    echo "pass_preview|preview update on 24 MP median ${median} ms, largest ${largest} ms (${rounds}x3 changes)|$(ratio "$largest" 200)|1.00|against 200 ms"
    echo "pass_preview_first|a newly opened 24 MP photo first shown in ${first} ms, in full in ${full} ms (median of ${rounds})|$(ratio "$first" 200)|1.00|against 200 ms"
fi
