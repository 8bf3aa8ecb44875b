#!/usr/bin/env bash
# Builds Zorvelta (installing what Debian lacks) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
exec build/zorvelta "$@"
