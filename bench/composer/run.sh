#!/usr/bin/env bash
# Composer: a drag step on a 6000 x 4000 and on a 600 x 400 background, at full and at half
# scale; an export of an 8000 x 6000 composition against ImageMagick's composite doing the same
# dissolve of the same two pictures into a BMP. Program and baseline run interleaved, round by
# round; the figures are medians. Prints one table row per figure.
# Usage: run.sh BUILD_DIR ROUNDS
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-5}
driver=$build/bench/composer/bench_composer
require_built composer "$driver"
for tool in convert composite; do
    command -v "$tool" >/dev/null || { echo "bench: ImageMagick's $tool is missing" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The pictures: smooth gradients (quick for the JPEG decoder, so the baseline is not slowed
# by its input) and a translucent watermark.
convert -size 600x400 gradient:navy-orange -quality 90 "$work/small.jpg"
convert -size 6000x4000 gradient:navy-orange -quality 90 "$work/large.jpg"
convert -size 8000x6000 gradient:darkgreen-gold -quality 90 "$work/export.jpg"
convert -size 400x300 xc:none -fill 'rgba(255,255,255,0.8)' -draw 'ellipse 200,150 190,140 0,360' \
    -fill 'rgb(200,0,0)' -draw 'rectangle 40,120 360,180' "$work/mark.png"
x=3000 y=2000
steps=300

field() { awk -v k="$1" '$1 == k {print $2}'; }
now_ns() { date +%s%N; }

declare -A drag=()
composite_ms=() export_ms=() load_ms=() peak_kb=()

# One warm-up of each, so the first round does not pay for cold caches.
"$driver" drag "$work/small.jpg" "$work/mark.png" 1000 20 >/dev/null 2>&1
composite -dissolve 50 -geometry "+$x+$y" "$work/mark.png" "$work/export.jpg" "$work/im.bmp"

for ((i = 0; i < rounds; i++)); do
    for scale in 1000 500; do
        for bg in small large; do
            out=$("$driver" drag "$work/$bg.jpg" "$work/mark.png" "$scale" "$steps" 2>/dev/null)
            drag[$bg-$scale]+="$(field step_us <<<"$out") "
            drag[$bg-$scale-paints]+="$(field paints <<<"$out") "
        done
    done

    rm -f "$work/im.bmp" "$work/zorvelta.bmp"
    start=$(now_ns)
    composite -dissolve 50 -geometry "+$x+$y" "$work/mark.png" "$work/export.jpg" "$work/im.bmp"
    composite_ms+=($((($(now_ns) - start) / 1000000)))
    out=$("$driver" export "$work/export.jpg" "$work/mark.png" "$x" "$y" "$work/zorvelta" 2>/dev/null)
    export_ms+=("$(field export_ms <<<"$out")")
    load_ms+=("$(field load_ms <<<"$out")")
    peak_kb+=("$(field export_peak_kb <<<"$out")")
done

med() { tr ' ' '\n' <<<"$1" | grep -v '^$' | median; }
ms() { awk -v us="$1" 'BEGIN {printf "%.3f", us / 1000}'; }

for scale in 1000 500; do
    small=$(med "${drag[small-$scale]}")
    large=$(med "${drag[large-$scale]}")
    paints=$(med "${drag[large-$scale-paints]}")
    name=composer-drag
    [ "$scale" = 1000 ] || name=composer-drag-half
    echo "$name|TrackDrag step at scale $scale: 6000x4000 $(ms "$large") ms vs 600x400 $(ms "$small") ms (median of $rounds runs x $steps steps)|$(ratio "$large" "$small")|1.50|$paints canvas paints a step"
    echo "$name-ms|TrackDrag step at scale $scale on 6000x4000, paint included|$(ms "$large") ms|< 4 ms|absolute"
done

c=$(median_of "${composite_ms[@]}")
e=$(median_of "${export_ms[@]}")
l=$(median_of "${load_ms[@]}")
p=$(largest_of "${peak_kb[@]}")
both=$(awk -v a="$e" -v b="$l" 'BEGIN {printf "%.0f", a + b}')
echo "composer-export|8000x6000 export ${e} ms vs composite -dissolve 50 ${c} ms (median of $rounds)|$(ratio "$e" "$c")|1.50|loading both pictures + export: ${both} ms ($(ratio "$both" "$c")x composite, which decodes too)"
echo "composer-export-peak|peak resident memory of the program during the export|$((p / 1024)) MB|< 1024 MB|whole process, decoded background included; highest of $rounds"
