#!/usr/bin/env bash
# Builds Zorvelta (installing what Debian lacks) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
# The browser engine refuses to run its sandbox as root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
# The program speaks Chinese whatever the desktop's locale. Qt's own texts follow by themselves;
# the dates and sizes in its file dialogs follow the system locale, which Qt reads before the
# program can set it, so it is given here.
exec env LC_ALL=zh_CN.UTF-8 build/zorvelta "$@"
