#!/usr/bin/env bash
# Builds Zorvelta (installing what Debian lacks) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
# The browser engine refuses to run its sandbox as root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
exec build/zorvelta "$@"
