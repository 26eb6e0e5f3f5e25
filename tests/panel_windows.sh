# SPDX-License-Identifier: MIT
# Sourced by the tests of the running panel, after tests/prologue.sh and tests/xvfb.sh: the
# panel's windows found by their process and name, and `start_panel_display`, which starts the
# display with its window manager and gives the test a runtime folder of its own
# (XDG_RUNTIME_DIR, where the panel makes its socket). The display ends with xvfb.sh's exit
# step; the folder lies in the test's `work` and goes with it.
main_title='Tiny13, AD und PWM neu'

start_panel_display() {
    start_xvfb
    start_window_manager
    export XDG_RUNTIME_DIR=$work/runtime LC_ALL=C.UTF-8
    mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# The visible windows of process $1 named exactly $2.
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null || true; }
# Waits up to 10 s until process $1 shows a window named $2.
wait_for_window() {
    local deadline=$((SECONDS + 10))
    until [ -n "$(windows_of "$1" "$2")" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "process $1 shows no window \"$2\""
        sleep 0.1
    done
}
# How many panels' main windows the display shows.
panels_shown() { xdotool search --all --onlyvisible --name "^$main_title\$" 2>/dev/null | wc -l; }
