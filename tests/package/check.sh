#!/usr/bin/env bash
# Checks the Debian package as a user meets it: lintian, the desktop entry and the AppStream
# file, then the package unpacked into a temporary root (dpkg-deb -x) and used from there with
# nothing pointing into the build tree: the commands, the windows under Xvfb finding their skin
# and database, the manual page, and the completion in an interactive bash.
# Usage: check.sh PACKAGE.deb
#        check.sh --from-build BUILD_DIR   packs the built tree first (CPack, into a temporary
#                                          folder), as the test suite does
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$1" = --from-build ]; then
    build=$(realpath "$2")
    (cd "$build" && cpack -G DEB -B "$work/cpack" -D CPACK_OUTPUT_FILE_PREFIX="$work" \
        >"$work/cpack.log" 2>&1) || {
        cat "$work/cpack.log" >&2
        exit 1
    }
    deb=$(ls "$work"/zorvelta_*_amd64.deb)
    rm -rf "$work/cpack"
else
    deb=$(realpath "$1")
fi
cd "$here/../.."
scripts/install-packages.sh lintian desktop-file-utils appstream man-db groff-base \
    bash-completion xvfb xauth xdotool openbox imagemagick inotify-tools python3

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# lintian: no error and no warning (its notes, shown with -I, are for the reader).
lintian_out=$(lintian -I --tag-display-limit 0 "$deb" 2>&1 || true)
echo "$lintian_out"
if grep -q '^[EW]:' <<<"$lintian_out"; then
    fail "lintian reports errors or warnings"
else
    pass "lintian: no error, no warning"
fi

root=$work/root
dpkg-deb -x "$deb" "$root"

# What installing it would bring, recommends included: the program's needs, never a terminal
# emulator or anything else pulled in by a chain of recommends it does not use.
needs=$(dpkg-deb -f "$deb" Recommends)
brought=$(apt-get install -s -o Dpkg::Options::=--force-confdef $(dpkg-deb -f "$deb" Recommends |
    tr -d ',') 2>/dev/null | sed -n 's/^Inst \([^ ]*\).*/\1/p' | tr '\n' ' ')
terminals=""
for package in $brought; do
    if apt-cache show "$package" 2>/dev/null | grep -qE '^Provides:.*x-terminal-emulator'; then
        terminals+=" $package"
    fi
done
if [ -z "$terminals" ]; then
    pass "recommends ($needs) bring no terminal emulator"
else
    fail "the recommends bring a terminal emulator:$terminals"
fi

if desktop-file-validate "$root/usr/share/applications/net.zorvelta.Zorvelta.desktop"; then
    pass "desktop-file-validate"
else
    fail "desktop-file-validate"
fi
if appstreamcli validate --no-net "$root/usr/share/metainfo/net.zorvelta.Zorvelta.metainfo.xml"; then
    pass "appstreamcli validate"
else
    fail "appstreamcli validate"
fi

# Each screenshot the AppStream file names is a picture kept in packaging/screenshots/, of the
# size the file gives.
shots_ok=1
shots=""
while read -r width height name; do
    shots+=" $name"
    shot=packaging/screenshots/$name
    if [ ! -f "$shot" ] || [ "$(identify -format '%w %h' "$shot")" != "$width $height" ]; then
        fail "screenshot $name (${width}x$height) is not in packaging/screenshots"
        shots_ok=0
    fi
done < <(sed -nE 's|.*<image type="source" width="([0-9]+)" height="([0-9]+)">.*/([^/]+)</image>.*|\1 \2 \3|p' \
    "$root/usr/share/metainfo/net.zorvelta.Zorvelta.metainfo.xml")
if [ -z "$shots" ]; then
    fail "no screenshot in the AppStream file"
elif [ "$shots_ok" = 1 ]; then
    pass "screenshots in the tree:$shots"
fi

# The unpacked program with a clean environment: its own PATH, a fresh home.
home=$work/home
mkdir -p "$home"
run() {
    env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" XDG_RUNTIME_DIR="$work" "$@"
}

out=$(run zorvelta ip 114.114.114.114)
if grep -q '江苏南京' <<<"$out"; then pass "ip from the packaged database"; else fail "ip: $out"; fi
if run zorvelta help | grep -q '^用法：zorvelta'; then pass "help"; else fail "help"; fi

mkdir -p "$work/photos" "$work/out" "$work/marked"
convert -size 120x160 gradient:red-blue "$work/photos/a.jpg"
convert -size 90x90 xc:green "$work/photos/b.bmp"
convert -size 30x20 xc:yellow "$work/mark.png"
if run zorvelta resize "$work/photos" "$work/out" --width 60 --height 80 --strip 10 >/dev/null &&
    [ "$(identify -format '%wx%h' "$work/out/1_1.jpg")" = 60x80 ] &&
    [ -f "$work/out/2_1.jpg" ]; then
    pass "resize"
else
    fail "resize"
fi
if run zorvelta watermark --mark "$work/mark.png" --out "$work/marked" "$work/photos/a.jpg" \
    >/dev/null && [ -f "$work/marked/a.jpg" ]; then
    pass "watermark"
else
    fail "watermark"
fi

# The windows on a display with a window manager: the main window, then each tool window opened
# from its button and closed again. The skin and the database come from the package: the IP
# window opens the packaged database file (it reads it whole and closes it: inotify sees the
# opening), and the program reads its skin file where it found it and never writes into its
# installation, neither there nor beside itself (an old time stamp on the packaged copy shows
# that).
touch -d '2000-01-01' "$root/usr/share/zorvelta/SkinH.She" "$work/stamp"
cat >"$work/windows.sh" <<'SESSION'
set -u
. "$X11_WINDOWS"
openbox >/dev/null 2>&1 &
sleep 1
zorvelta >"$WORK/program.log" 2>&1 &
program=$!
# Nothing of this session outlives it, whichever way it ends.
trap 'kill "$program" 2>/dev/null' EXIT
main=$(find_window ZorveltaV1.0.0) || { echo "no main window" >&2; exit 3; }
sleep 2
inotifywait -m -e open "$ROOT/usr/share/zorvelta/qqwry.ipdb" >"$WORK/opened" 2>"$WORK/watch" &
watch=$!
trap 'kill "$watch" "$program" 2>/dev/null' EXIT
for _ in $(seq 50); do
    grep -q 'Watches established' "$WORK/watch" && break
    sleep 0.1
done
# The tool buttons of the main window (按钮2, 按钮4, 按钮5) and the titles of their windows.
for tool in '168 IP地址在线查询系统' '264 真人秀加水印' '376 图片处理功能'; do
    x=${tool%% *}
    title=${tool#* }
    xdotool mousemove --window "$main" "$x" 44 click 1
    window=$(find_window "$title") || { echo "no window $title" >&2; exit 4; }
    sleep 1
    if [ "$title" = IP地址在线查询系统 ] && ! grep -q OPEN "$WORK/opened"; then
        echo "the IP window did not open the packaged database" >&2
        exit 5
    fi
    close_window "$title" "$window" || { echo "$title did not close" >&2; exit 6; }
done
kill -0 "$program" || { echo "the program ended by itself" >&2; exit 7; }
kill "$program"
wait "$program" 2>/dev/null
exit 0
SESSION
if run WORK="$work" ROOT="$root" X11_WINDOWS="$(pwd)/scripts/x11_windows.sh" \
    xvfb-run -a -s '-screen 0 1024x768x24' bash "$work/windows.sh"; then
    pass "windows opened under Xvfb"
else
    fail "windows under Xvfb: $(cat "$work/program.log" 2>/dev/null)"
fi
if [ ! "$root/usr/share/zorvelta/SkinH.She" -nt "$work/stamp" ] &&
    cmp -s "$root/usr/share/zorvelta/SkinH.She" resources/SkinH.She &&
    [ ! -e "$root/usr/bin/SkinH.She" ]; then
    pass "skin file read from share/zorvelta, nothing written into the installation"
else
    fail "the installed skin file was rewritten, or one was written beside the program"
fi
# The file managers' menus: each entry of Dolphin's service menus, Nemo's actions and the desktop
# entry checked for its fields and run as its file manager runs it, on a folder and two pictures
# with awkward names (file_manager_menus.py). desktop-file-validate knows only applications:
# a service menu's MimeType and Actions are KDE's own keys of the Service type.
cat >"$work/menus.sh" <<'SESSION'
openbox >/dev/null 2>&1 &
manager=$!
python3 "$HERE/file_manager_menus.py" "$ROOT" "$WORK"
status=$?
kill "$manager"
exit "$status"
SESSION
if run WORK="$work" ROOT="$root" HERE="$here" \
    xvfb-run -a -s '-screen 0 1024x768x24' bash "$work/menus.sh"; then
    pass "file manager menus do what they say"
else
    fail "file manager menus"
fi

# The manual page renders without a warning where UTF-8 is read (a Chinese page needs it).
man_err=$(LC_ALL=C.UTF-8 MANROFFOPT=-ww man -l "$root/usr/share/man/man1/zorvelta.1.gz" 2>&1 \
    >/dev/null)
if [ -z "$man_err" ]; then pass "man -l, groff -ww"; else fail "man page: $man_err"; fi

# zorvelta ip --so<Tab> typed into an interactive bash on a terminal, with the packaged
# completion.
answer=$(HOME="$home" python3 tests/package/press_tab.py 1 'zorvelta ip --so' \
    /usr/share/bash-completion/bash_completion \
    "$root/usr/share/bash-completion/completions/zorvelta" || true)
if [ "$answer" = 'zorvelta ip --source ' ]; then
    pass "completion: '$answer'"
else
    fail "completion: '$answer'"
fi

if [ "$failures" -ne 0 ]; then
    echo "package check: $failures failed" >&2
    exit 1
fi
echo "package check: all passed"
