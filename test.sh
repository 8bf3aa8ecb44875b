#!/usr/bin/env bash
# Builds Zorvelta and its tests (installing what Debian lacks) and runs the whole suite
# headless. Options: --sanitize builds with AddressSanitizer and UBSan into build-sanitize.
set -euo pipefail
cd "$(dirname "$0")"
build_dir=build
cmake_args=()
for arg in "$@"; do
    case "$arg" in
        --sanitize) build_dir=build-sanitize; cmake_args+=(-DZORVELTA_SANITIZE=ON) ;;
        *) echo "unknown option: $arg" >&2; exit 2 ;;
    esac
done
scripts/setup.sh "$build_dir" "${cmake_args[@]}"
cd "$build_dir"
ctest --output-on-failure --timeout 900
