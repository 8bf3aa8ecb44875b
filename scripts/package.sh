#!/usr/bin/env bash
# Makes the Debian package zorvelta_<version>_amd64.deb in the project's folder: builds the
# program into BUILD_DIR (default build, as ./run.sh and ./test.sh do) through setup.sh, with
# the offline IP database beside it, then lets CPack lay out the installed tree and pack it
# (dpkg-shlibdeps finds the shared libraries it needs). Usage: package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

scripts/setup.sh "$build_dir"
if [ ! -f "$build_dir/qqwry.ipdb" ]; then
    echo "package: no offline IP database (see above); the package would ask the web page only." >&2
    exit 1
fi

rm -rf "$build_dir/package"
(cd "$build_dir" && cpack -G DEB >cpack.log 2>&1) || {
    cat "$build_dir/cpack.log" >&2
    exit 1
}
deb=$(ls "$build_dir"/package/zorvelta_*_amd64.deb)
cp "$deb" .
echo "package: $(basename "$deb")"
