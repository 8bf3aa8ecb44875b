#!/usr/bin/env bash
# Takes the screenshots that the AppStream file shows: the built program on Xvfb with openbox,
# a fresh home (nothing remembered), each window grabbed with its frame as a person works in
# it: the main window, an address looked up, a picture with a watermark in the composer, the
# resizer. The pictures used are drawn here.
# Usage: take-screenshots.sh [BUILD_DIR] [OUT_DIR]   (default build, packaging/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-packaging/screenshots}")
[ -x "$build/zorvelta" ] || {
    echo "take-screenshots: no program in $build (scripts/setup.sh $build builds it)" >&2
    exit 1
}
scripts/install-packages.sh xvfb xauth xdotool openbox imagemagick
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/run" "$work/shots"
chmod 700 "$work/run"

# A drawn landscape for the background and a white ring with a dot for the mark.
convert -size 520x400 gradient:'#6cb8ec'-'#eaf6ff' -fill '#ffd54f' -draw 'circle 410,95 410,55' \
    -fill '#66bb6a' -draw 'ellipse 130,430 280,170 180,360' \
    -fill '#2e7d32' -draw 'ellipse 430,450 300,180 180,360' \
    -fill white -draw 'ellipse 150,90 60,18 0,360' -draw 'ellipse 190,80 45,20 0,360' \
    "$work/background.jpg"
convert -size 100x100 xc:none -fill none -stroke white -strokewidth 10 \
    -draw 'circle 50,50 50,12' -fill white -stroke none -draw 'circle 50,50 50,36' \
    "$work/mark.png"

cat >"$work/session.sh" <<'SESSION'
set -u
shots=$WORK/shots
. "$X11_WINDOWS"
# Types a file's path into the open file dialog and takes it.
choose_file() {
    local dialog
    for _ in $(seq 50); do
        dialog=$(xdotool getactivewindow 2>/dev/null)
        [ -n "$dialog" ] && [ "$dialog" != "$1" ] && break
        sleep 0.2
    done
    sleep 0.5
    xdotool type --delay 20 "$2"
    xdotool key Return
    sleep 1.5
}
shoot() {
    sleep 1
    import -frame -window "$1" "$shots/$2.png"
}

openbox >/dev/null 2>&1 &
sleep 1
"$PROGRAM" >"$WORK/program.log" 2>&1 &
program=$!
trap 'kill "$program" 2>/dev/null' EXIT
main=$(find_window ZorveltaV1.0.0) || { echo "no main window" >&2; exit 3; }
sleep 2
shoot "$main" main-window

# 按钮2: the IP lookup; an address typed into the four fields and looked up (Alt+A, 查询).
xdotool mousemove --window "$main" 168 44 click 1
ip=$(find_window IP地址在线查询系统) || { echo "no window IP地址在线查询系统" >&2; exit 3; }
sleep 1
xdotool mousemove --window "$ip" 133 181 click 1
xdotool type --delay 30 114.114.114.114
xdotool key alt+a
shoot "$ip" ip-lookup
close_window IP地址在线查询系统 "$ip" || { echo "IP地址在线查询系统 did not close" >&2; exit 4; }

# 按钮4: the composer; 载入背景图 and 载入水印 through their file dialogs, the mark dragged
# from the canvas's top-left corner onto the hill.
xdotool mousemove --window "$main" 264 44 click 1
composer=$(find_window 真人秀加水印) || { echo "no window 真人秀加水印" >&2; exit 3; }
sleep 1
xdotool mousemove --window "$composer" 72 68 click 1
choose_file "$composer" "$WORK/background.jpg"
xdotool mousemove --window "$composer" 72 180 click 1
choose_file "$composer" "$WORK/mark.png"
xdotool mousemove --window "$composer" 202 50 mousedown 1 sleep 0.2 \
    mousemove --window "$composer" 400 200 sleep 0.2 \
    mousemove --window "$composer" 560 320 sleep 0.2 mouseup 1
shoot "$composer" watermark
close_window 真人秀加水印 "$composer" || { echo "真人秀加水印 did not close" >&2; exit 4; }

# 按钮5: the resizer.
xdotool mousemove --window "$main" 376 44 click 1
resizer=$(find_window 图片处理功能) || { echo "no window 图片处理功能" >&2; exit 3; }
shoot "$resizer" resize
close_window 图片处理功能 "$resizer" || { echo "图片处理功能 did not close" >&2; exit 4; }

kill "$program"
wait "$program" 2>/dev/null
exit 0
SESSION

env -i HOME="$work/home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/run" WORK="$work" \
    PROGRAM="$build/zorvelta" X11_WINDOWS="$(pwd)/scripts/x11_windows.sh" \
    xvfb-run -a -s '-screen 0 1024x768x24' bash "$work/session.sh" || {
    cat "$work/program.log" >&2
    exit 1
}
# Without time stamps or other chunks that change from run to run.
for shot in "$work"/shots/*.png; do
    convert "$shot" -strip -define png:exclude-chunks=date,time "$out/$(basename "$shot")"
done
ls "$out"
