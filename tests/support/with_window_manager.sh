#!/bin/sh
# Runs a test program (with its arguments) on the display it is given, with openbox managing
# the windows; openbox ends with the program. The program waits for the frames openbox draws.
set -u
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
