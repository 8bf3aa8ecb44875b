# Finding and closing the program's windows on an X display, for scripts that drive the
# program as a person would (source it; $program is the program's process id).

# The program's shown window of that title. Titles are compared whole: xdotool's own name
# patterns do not match Chinese titles.
window_now() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
        [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    return 1
}

# The same, waiting up to 20 seconds for it to show.
find_window() {
    for _ in $(seq 100); do
        window_now "$1" && return 0
        sleep 0.2
    done
    return 1
}

# close_window TITLE ID: closes the window as a person does (Alt+F4 to the window manager),
# again if a key went astray while the window was still taking the focus.
close_window() {
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$2" key alt+F4 2>/dev/null
        for _ in $(seq 20); do
            window_now "$1" >/dev/null || return 0
            sleep 0.2
        done
    done
    return 1
}
