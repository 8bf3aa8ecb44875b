#!/usr/bin/env bash
# Checks the Debian package as a user meets it: lintian, the desktop entry and the AppStream
# file, then the package unpacked into a temporary root (dpkg-deb -x) and used from there with
# nothing pointing into the build tree: the commands, the windows under Xvfb finding their skin
# and database, the manual page, and the completion in an interactive bash.
# Usage: check.sh PACKAGE.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")
cd "$here/../.."
scripts/install-packages.sh lintian desktop-file-utils appstream man-db groff-base \
    bash-completion xvfb xauth xdotool openbox imagemagick

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# lintian: no error. Every warning left is listed with its reason in the README.
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
echo "$lintian_out"
if grep -q '^E:' <<<"$lintian_out"; then fail "lintian reports errors"; else pass "lintian: no error"; fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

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
    [ "$(identify -format '%wx%h' "$work/out/1_1.jpg")" = 60x70 ] &&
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

# The windows on a display with a window manager: the skin and the database come from the
# package (the IP window's source line names the database file).
cat >"$work/windows.sh" <<'SESSION'
set -u
openbox >/dev/null 2>&1 &
sleep 1
zorvelta >"$WORK/program.log" 2>&1 &
program=$!
for i in $(seq 100); do
    main=$(xdotool search --name '^ZorveltaV1\.0\.0$' 2>/dev/null | head -n 1)
    [ -n "$main" ] && break
    sleep 0.2
done
[ -n "$main" ] || { echo "no main window" >&2; exit 3; }
sleep 2
import -window root "$WORK/main.png"
# 按钮2 (IP地址查询) of the main window.
xdotool mousemove --window "$main" 160 44 click 1
for i in $(seq 50); do
    ip=$(xdotool search --name '^IP地址在线查询系统$' 2>/dev/null | head -n 1)
    [ -n "$ip" ] && break
    sleep 0.2
done
[ -n "$ip" ] || { echo "no IP window" >&2; exit 4; }
sleep 1
import -window root "$WORK/ip.png"
# The lookup window opened the packaged database.
if ! grep -q "$ROOT/usr/share/zorvelta/qqwry.ipdb" "/proc/$program/maps" &&
    ! ls -l "/proc/$program/fd" | grep -q "$ROOT/usr/share/zorvelta/qqwry.ipdb"; then
    echo "the database was not opened" >&2
    exit 5
fi
xdotool windowclose "$ip" 2>/dev/null || xdotool key --window "$ip" Escape
sleep 1
kill "$program"
wait "$program" 2>/dev/null
exit 0
SESSION
if run WORK="$work" ROOT="$root" xvfb-run -a -s '-screen 0 800x600x24' bash "$work/windows.sh"; then
    pass "windows opened under Xvfb"
else
    fail "windows under Xvfb: $(cat "$work/program.log" 2>/dev/null)"
fi
# The skin file the program loaded lies in the package's share/zorvelta; nothing was written
# next to the program.
if [ ! -e "$root/usr/bin/SkinH.She" ]; then pass "no file written beside the program"; else fail "SkinH.She beside the program"; fi

# The manual page renders without a warning.
man_err=$(MANROFFOPT=-ww man -l "$root/usr/share/man/man1/zorvelta.1.gz" 2>&1 >/dev/null)
if [ -z "$man_err" ]; then pass "man -l, groff -ww"; else fail "man page: $man_err"; fi

# zorvelta ip --so<Tab> in an interactive bash with the packaged completion.
cat >"$work/complete.bashrc" <<COMPLETE
source /usr/share/bash-completion/bash_completion
source "$root/usr/share/bash-completion/completions/zorvelta"
COMP_WORDS=(zorvelta ip --so); COMP_CWORD=2; COMP_LINE="zorvelta ip --so"; COMP_POINT=\${#COMP_LINE}
_zorvelta zorvelta --so ip
echo "answer: \${COMPREPLY[*]}"
exit
COMPLETE
answer=$(env -i HOME="$home" TERM=dumb bash --rcfile "$work/complete.bashrc" -i 2>/dev/null </dev/null | grep '^answer:' || true)
if [ "$answer" = "answer: --source" ]; then pass "completion: $answer"; else fail "completion: '$answer'"; fi

if [ "$failures" -ne 0 ]; then
    echo "package check: $failures failed" >&2
    exit 1
fi
echo "package check: all passed"
