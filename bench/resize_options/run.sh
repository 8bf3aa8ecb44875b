#!/usr/bin/env bash
# The resizer's options from the shell, as whole processes over the corpus: fit to 670 x 990 as
# WebP at quality 80 against one `vipsthumbnail` process doing the same (with peak memory), and
# a JPEG run with --max-kb 150 against the same run at its fixed starting quality (95); medians of
# interleaved rounds compared.
# Usage: run.sh BUILD_DIR ROUNDS, with BENCH_CORPUS set (bench/run.sh does).
# Prints one line per figure: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
corpus=${BENCH_CORPUS:?BENCH_CORPUS: the benchmark corpus folder}
program=$build/zorvelta
require_built resize_options "$program"
command -v vipsthumbnail >/dev/null || {
    echo "resize_options: vipsthumbnail is missing (Debian libvips-tools)" >&2
    exit 1
}

make_workdir

corpus_pictures "$corpus" jpg jpeg gif bmp

# Each run prints "milliseconds peak-kB"; the outputs stay in $work/NAME.
timed() {
    local name=$1
    shift
    rm -rf "${work:?}/$name" && mkdir "$work/$name"
    local start end
    start=$(now)
    if ! /usr/bin/time -f %M -o "$work/$name.kb" "$@" >/dev/null 2>"$work/$name.err"; then
        # zorvelta's exit 1 only lists pictures it could not read; anything else is a failure.
        grep -q "处理完成" "$work/$name.err" || { cat "$work/$name.err" >&2; exit 1; }
    fi
    end=$(now)
    echo "$(((end - start) / 1000000)) $(tail -1 "$work/$name.kb")"
}
run_fit() {
    timed fit env -u DISPLAY -u QT_QPA_PLATFORM "$program" resize "$corpus" "$work/fit" \
        --mode fit --strip 0 --format webp --quality 80 --names keep
}
run_vips() {
    timed vips vipsthumbnail -s 670x990 -o "$work/vips/%s.webp[Q=80]" "${pictures[@]}"
}
run_plain() {
    timed plain env -u DISPLAY -u QT_QPA_PLATFORM "$program" resize "$corpus" "$work/plain" --quality 95
}
run_sized() {
    timed sized env -u DISPLAY -u QT_QPA_PLATFORM "$program" resize "$corpus" "$work/sized" --quality 95 --max-kb 150
}

run_fit >/dev/null
run_vips >/dev/null
run_plain >/dev/null
run_sized >/dev/null
fit=() vips=() plain=() sized=() fit_kb=0
for ((i = 0; i < rounds; i++)); do
    read -r ms kb < <(run_fit)
    fit+=("$ms")
    ((kb > fit_kb)) && fit_kb=$kb
    read -r ms kb < <(run_vips)
    vips+=("$ms")
    read -r ms kb < <(run_plain)
    plain+=("$ms")
    read -r ms kb < <(run_sized)
    sized+=("$ms")
done
fit_ms=$(median_of "${fit[@]}")
vips_ms=$(median_of "${vips[@]}")
plain_ms=$(median_of "${plain[@]}")
sized_ms=$(median_of "${sized[@]}")
made=$(find "$work/fit" -name '*.webp' | wc -l)
by_vips=$(find "$work/vips" -name '*.webp' | wc -l)
largest=$(find "$work/sized" -name '*.jpg' -printf '%s\n' | sort -n | tail -1)
over=$(find "$work/sized" -name '*.jpg' -size +150k | wc -l)
# The pictures whose plain file is larger than the cap: those the search had to bring down.
searched=$(find "$work/plain" -name '*.jpg' -size +150k | wc -l)
smallest=$(find "$work/sized" -name '*.jpg' -printf '%s\n' | sort -n | head -1)
echo "opt_fit_webp|fit WebP q80 ${fit_ms} ms vs one vipsthumbnail ${vips_ms} ms, ${made} and ${by_vips} of ${#pictures[@]} pictures (median of ${rounds})|$(ratio "$fit_ms" "$vips_ms")|0.60|whole processes, no display"
echo "opt_fit_memory|peak resident of the fit WebP run, highest of ${rounds}|$((fit_kb / 1024)) MB|< 300 MB|whole process"
echo "opt_max_kb|--max-kb 150 ${sized_ms} ms vs plain quality 95 ${plain_ms} ms (median of ${rounds})|$(ratio "$sized_ms" "$plain_ms")|2.50|${searched} of ${#pictures[@]} above the cap at quality 95; sized files ${smallest} to ${largest} bytes, ${over} above 150 KB"
