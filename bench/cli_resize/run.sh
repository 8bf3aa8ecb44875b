#!/usr/bin/env bash
# The resize batch from the shell, as whole processes: `zorvelta resize` on the corpus
# (670 x 990, strip 40) against one `mogrify` process doing the same stretch and cut at the
# same quality, and against the decode + encode floor program (qtpipe --mode floor --threads
# 2), interleaved over several rounds, medians of wall time compared.
# Usage: run.sh BUILD_DIR ROUNDS, with BENCH_CORPUS and BENCH_QTPIPE set (bench/run.sh does).
# Prints one line per figure: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
corpus=${BENCH_CORPUS:?BENCH_CORPUS: the benchmark corpus folder}
qtpipe=${BENCH_QTPIPE:?BENCH_QTPIPE: the floor program}
program=$build/zorvelta
require_built cli_resize "$program"

make_workdir


# The pictures the resizer takes: JPEG, GIF and BMP; mogrify is handed the same list.
corpus_pictures "$corpus" jpg jpeg gif bmp

# Each run prints its wall time in milliseconds. As from a shell without a desktop.
run_program() {
    rm -rf "$work/program" && mkdir "$work/program"
    local start end
    start=$(now)
    env -u DISPLAY -u QT_QPA_PLATFORM "$program" resize "$corpus" "$work/program" >/dev/null 2>"$work/program.err" || {
        # Exit 1 only names pictures that could not be read; anything else is a failure.
        [ $? -eq 1 ] || { cat "$work/program.err" >&2; exit 1; }
    }
    end=$(now)
    echo $(((end - start) / 1000000))
}
run_mogrify() {
    rm -rf "$work/mogrify" && mkdir "$work/mogrify"
    local start end
    start=$(now)
    # The first frame of each picture, stretched to 670 x 1030 and cut to its top 670 x 990.
    mogrify -path "$work/mogrify" -format jpg -quality 75 -resize '670x1030!' -crop 670x990+0+0 +repage \
        "${pictures[@]/%/[0]}" 2>/dev/null || true
    end=$(now)
    echo $(((end - start) / 1000000))
}
run_floor() { qtpipe_floor_ms; }

run_program >/dev/null
run_mogrify >/dev/null
run_floor >/dev/null
p=() m=() f=()
for ((i = 0; i < rounds; i++)); do
    p+=("$(run_program)")
    m+=("$(run_mogrify)")
    f+=("$(run_floor)")
done
p_ms=$(median_of "${p[@]}")
m_ms=$(median_of "${m[@]}")
f_ms=$(median_of "${f[@]}")
written=$(find "$work/program" -name '*_1.jpg' | wc -l)
by_mogrify=$(find "$work/mogrify" -name '*.jpg' | wc -l)
echo "cli_mogrify|zorvelta resize ${p_ms} ms vs one mogrify ${m_ms} ms, ${written} and ${by_mogrify} of ${#pictures[@]} pictures (median of ${rounds})|$(ratio "$p_ms" "$m_ms")|0.35|whole processes, no display"
echo "cli_floor|zorvelta resize ${p_ms} ms vs floor process ${f_ms} ms (median of ${rounds})|$(ratio "$p_ms" "$f_ms")|1.30|whole processes, start-up included"
