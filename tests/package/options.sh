#!/usr/bin/env bash
# The manual page and the bash completion offer exactly the options the program's own help
# lists, for each command and before a command word: the help is read from the built program,
# the manual page's options from the command's own section, the completion's from what a
# double Tab after "--" lists in an interactive bash.
# Usage: options.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "$1")/zorvelta
manual_page=$here/../../packaging/zorvelta.1
completion=$here/../../packaging/zorvelta.bash-completion

long_options() { grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' '; }

# The options named in one part of the page: a command's .SS section, or the .SH section of
# the options before a command word.
manual_options() {
    awk -v head="$1" '
        $0 == head { inside = 1; next }
        inside && /^\.S[SH] / { inside = 0 }
        inside { print }' "$manual_page" | sed 's/\\-/-/g' | long_options
}

failures=0
for command in "" resize ip watermark quick-resize integrate; do
    if [ -z "$command" ]; then
        help=$("$program" help | long_options)
        manual=$(manual_options '.SH 选项')
    else
        help=$("$program" "$command" --help | long_options)
        manual=$(manual_options ".SS $command")
    fi
    tab=$(python3 "$here/press_tab.py" 2 "zorvelta $command --" \
        /usr/share/bash-completion/bash_completion "$completion" | long_options)
    name=${command:-"(no command)"}
    if [ -z "$help" ]; then
        echo "FAIL: $name: no options in the help" >&2
        failures=$((failures + 1))
        continue
    fi
    if [ "$manual" != "$help" ]; then
        echo "FAIL: $name: manual page [$manual], help [$help]" >&2
        failures=$((failures + 1))
    fi
    if [ "$tab" != "$help" ]; then
        echo "FAIL: $name: completion [$tab], help [$help]" >&2
        failures=$((failures + 1))
    fi
    echo "$name: $help"
done
[ "$failures" -eq 0 ]
