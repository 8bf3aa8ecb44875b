#!/usr/bin/env bash
# Peak memory of a batch of large pictures: eight 36-megapixel photos resized at their own size
# (7200 x 5000, no strip) through the resize window (its real RunBatchResize, offscreen) and
# through `zorvelta resize`, side by side; the window holds no more than the command line does.
# Usage: run.sh BUILD_DIR ROUNDS (bench/run.sh gives both).
# Prints one line: name|measured|ratio|target|notes
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-3}
driver=$build/bench/batch_resize/bench_batch_resize
program=$build/zorvelta
require_built batch_peak "$driver" "$program"

make_workdir
mkdir -p "$work/source" "$work/scratch"
for i in 1 2 3 4 5 6 7 8; do
    convert -size 7200x5000 "gradient:#$((i * 11))2040-#20$((i * 11))90" -quality 85 "$work/source/p$i.jpg"
done

peak() { # command... ; prints the peak resident kB
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -f %M -o "$work/kb" env -u DISPLAY QT_QPA_PLATFORM=offscreen "$@" >/dev/null 2>"$work/err" || {
        cat "$work/err" >&2
        exit 1
    }
    cat "$work/kb"
}
window=() cli=()
for ((i = 0; i < rounds; i++)); do
    window+=("$(peak "$driver" "$work/source" "$work/out" 7200 5000 0)")
    cli+=("$(peak "$program" resize "$work/source" "$work/out" --width 7200 --height 5000 --strip 0)")
done
w=$(largest_of "${window[@]}")
c=$(largest_of "${cli[@]}")
ratio=$(ratio "$w" "$c")
echo "batch_peak|window peak $((w / 1024)) MB vs command line $((c / 1024)) MB, 8 x 36 MP (highest of ${rounds})|${ratio}|<= 1.10|same pictures and sizes, side by side"
