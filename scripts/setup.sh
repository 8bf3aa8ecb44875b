#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian packages this project needs (only those
# missing), then configures and builds into the given folder, and puts the offline IP location
# database beside the program there. Usage: setup.sh BUILD_DIR [cmake args]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools libgl-dev
    libgtest-dev
    qt6-image-formats-plugins libheif-dev libavif-dev
    fonts-arphic-uming fonts-wqy-zenhei qt6-translations-l10n
    libexiv2-dev libjpeg62-turbo-dev
    # MaxMind DB files for the IP lookup; mmdblookup checks them in tests.
    libmaxminddb-dev mmdb-bin
    xvfb xauth xdotool
    # The Debian package (scripts/package.sh: CPack, dpkg-shlibdeps) and its check as a user
    # meets it (tests/package/check.sh, in the suite).
    dpkg-dev file lintian desktop-file-utils appstream man-db groff-base bash-completion
    openbox imagemagick inotify-tools python3
    # The desktop tests' private session bus (dbus-run-session).
    dbus-daemon
)

scripts/install-packages.sh "${packages[@]}"

build_dir=$1
shift
launcher=()
# A compiler cache, where the machine has one, makes rebuilds in fresh clones cheap.
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
scripts/fetch-ip-database.sh "$build_dir"
scripts/fetch-ip-test-data.sh "$build_dir"
