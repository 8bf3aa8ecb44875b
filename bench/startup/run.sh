#!/usr/bin/env bash
# Start-up: time from process start until its window is mapped, for zorvelta and a bare Qt
# window, interleaved over several rounds (run under an X server: bench/run.sh uses Xvfb).
# Usage: run.sh BUILD_DIR ROUNDS
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
build=$1
rounds=${2:-9}

# Milliseconds from launch until a visible window with this exact title exists.
time_to_window() {
    local title=$1; shift
    local start end pid
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    xdotool search --sync --onlyvisible --name "^${title}\$" >/dev/null
    end=$(date +%s%N)
    if [ "$title" = "ZorveltaV1.0.0" ]; then
        # The browser engine must not be running before the first lookup.
        sleep 0.3
        if pgrep -P "$pid" -f QtWebEngineProcess >/dev/null; then
            echo "browser engine started before any lookup" >&2
            browser_early=1
        fi
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    echo $(((end - start) / 1000000))
}


browser_early=0
bare=() app=()
# One warm-up each, so the first round does not pay for a cold disk cache.
time_to_window BareWindow "$build/bench/startup/bench_bare_window" >/dev/null
time_to_window ZorveltaV1.0.0 "$build/zorvelta" >/dev/null
for ((i = 0; i < rounds; i++)); do
    bare+=("$(time_to_window BareWindow "$build/bench/startup/bench_bare_window")")
    app+=("$(time_to_window ZorveltaV1.0.0 "$build/zorvelta")")
done
b=$(median_of "${bare[@]}")
a=$(median_of "${app[@]}")
ratio=$(ratio "$a" "$b")
echo "startup|zorvelta ${a} ms vs bare window ${b} ms (median of ${rounds})|${ratio}|1.30|browser engine before first lookup: $([ $browser_early = 1 ] && echo yes || echo no)"
