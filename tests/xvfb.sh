# SPDX-License-Identifier: MIT
# Sourced by the tests that need a real X display: starts a private Xvfb, sets DISPLAY, and
# gives the display a session bus of its own (DBUS_SESSION_BUS_ADDRESS), as a desktop session
# has one: without it libdbus in each Qt program autolaunches a bus for its user (dbus-launch,
# on a desktop) that outlives the test. XVFB_SCREEN sets its screen (800x600x24 unless given).
# The server and the bus are stopped when the sourcing script exits, after its processes; a
# process still on the display then, of any user (an autolaunched bus, a program nobody
# ended), fails the test, named. Needs tests/prologue.sh.
# The bounds here only wait for a thing to be ready and fail when it never comes: a loaded
# machine (two cores with builds beside) may take many seconds to start an X program, so they
# are generous; none of them measures anything.

start_xvfb() {
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-800x600x24}" -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    at_exit stop_display
    local n
    if ! read -r -t 60 n <"$fifo"; then
        rm -f "$fifo"
        echo "Xvfb did not start" >&2
        return 1
    fi
    rm -f "$fifo"
    XVFB_DISPLAY=":$n"
    export DISPLAY=$XVFB_DISPLAY
    start_session_bus "$work/session-bus" || return 1
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session-bus
}

# Starts a session bus listening on socket $1, run through the command prefix that follows,
# if any (runuser for another user's bus); it ends with the script's processes. Waits up to
# 60 s until it listens.
start_session_bus() {
    local socket=$1 pid deadline=$((SECONDS + 60))
    shift
    "$@" dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" \
        >>"$work/session-bus.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    until [ -S "$socket" ]; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            echo "the session bus did not start: $(tail -n 5 "$work/session-bus.log")" >&2
            return 1
        fi
        sleep 0.02
    done
}

# When process $1 started, in clock ticks since boot.
start_time() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # The fields after the name, which may hold spaces, from the state on.
    read -r -a fields <<<"${stat##*) }"
    echo "${fields[19]}"
}

# The exit step of start_xvfb: fails the test for each process still on the display that
# started after its server (an older one may be a leftover of another display of that
# number), given 3 s to end and then ended; then stops the server.
stop_display() {
    local since p left=() deadline=$((SECONDS + 3))
    if [ -n "${XVFB_DISPLAY:-}" ] && since=$(start_time "$XVFB_PID"); then
        while :; do
            left=()
            for p in $(grep -lzxF "DISPLAY=$XVFB_DISPLAY" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3); do
                if [ "$p" != "$$" ] && [ "$p" != "$XVFB_PID" ] && [ "$(start_time "$p")" -ge "$since" ]; then
                    left+=("$p")
                fi 2>/dev/null
            done
            if [ ${#left[@]} -eq 0 ] || [ "$SECONDS" -ge "$deadline" ]; then break; fi
            sleep 0.1
        done
        # Each named before any is ended: ending one may end others.
        for p in "${left[@]}"; do
            echo "FAIL: still running on the display when the test ended: $(ps -o pid=,user=,args= -p "$p")" >&2
            exit_failed=1
        done
        [ ${#left[@]} -eq 0 ] || kill "${left[@]}" 2>/dev/null || true
    fi
    end_processes "$XVFB_PID"
}

# Sets X Y WIDTH HEIGHT to the client area of window $1, in root coordinates. (xdotool's
# geometry is off by the frame under a reparenting window manager.)
client_geometry() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    X=$(awk -F: '/Absolute upper-left X/ {gsub(/ /, "", $2); print $2}' <<<"$info")
    Y=$(awk -F: '/Absolute upper-left Y/ {gsub(/ /, "", $2); print $2}' <<<"$info")
    WIDTH=$(awk -F: '/^  Width/ {gsub(/ /, "", $2); print $2}' <<<"$info")
    HEIGHT=$(awk -F: '/^  Height/ {gsub(/ /, "", $2); print $2}' <<<"$info")
}

# Takes screenshots into $1 until the screenshot checker $2 (with the arguments after it)
# passes the client area X Y WIDTH HEIGHT, which the first paint or the first readouts may take
# a moment to fill: up to 30 s, then fails with what the checker said (kept beside $1, as
# .check).
wait_for_screenshot() {
    local shot=$1 checker=$2 deadline=$((SECONDS + 30))
    shift 2
    until import -window root "$shot" &&
        "$checker" "$shot" "$X" "$Y" "$WIDTH" "$HEIGHT" "$@" >"${shot%.png}.check" 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "no screenshot passed the check ${*:-of the layout} in 30 s: $(cat "${shot%.png}.check")"
        sleep 0.2
    done
}

# Closes the window as a user does, through the window manager, and waits up to $2 s for the
# program $1 to end, with status 0. $3 names it in a failure, with the end of log $4, if any.
close_window() {
    local pid=$1 bound=$2 what=$3 log=${4:-} status=0
    xdotool key alt+F4
    timeout "$bound" tail --pid="$pid" -f /dev/null || fail "$what did not close"
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$what exited with status $status${log:+: $(tail -n 20 "$log")}"
}

# Starts openbox and waits until it manages the screen (it then names itself on the root
# window): a window mapped before that can be lost in its start. Up to 60 s; an openbox that
# ends before it is ready is started again, three times in all. A failure says what openbox
# said (its output is kept in $work/openbox.log).
start_window_manager() {
    local log=$work/openbox.log try status deadline=$((SECONDS + 60))
    for try in 1 2 3; do
        openbox >>"$log" 2>&1 &
        WM_PID=$!
        pids+=("$WM_PID")
        while kill -0 "$WM_PID" 2>/dev/null; do
            window_manager_ready && return 0
            [ "$SECONDS" -lt "$deadline" ] ||
                fail "the window manager did not start in 60 s; openbox said: $(tail -n 20 "$log")"
            sleep 0.05
        done
        status=0
        wait "$WM_PID" || status=$?
        echo "(openbox ended with status $status, start $try of 3)" >>"$log"
    done
    fail "the window manager did not start: openbox ended three times; it said: $(tail -n 20 "$log")"
}

# The window that the root window names as the window manager's is there and is openbox's; a
# name left by an openbox that has ended points at a window that has gone.
window_manager_ready() {
    local id
    id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*') &&
        xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -q '"Openbox"'
}

# Waits, up to 30 s, until the window manager has taken window $1 and given it the focus.
wait_for_window_manager() {
    local deadline=$((SECONDS + 30))
    until timeout 2 xdotool windowactivate --sync "$1" >/dev/null 2>&1 &&
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "the window manager did not take window $1" >&2
            return 1
        fi
        sleep 0.1
    done
}

# Finds the panel's window once the window manager has taken it, sets X Y WIDTH HEIGHT to its
# client area, and clicks "Open COM" (1395,3000 twips, 1215 x 375: its centre at (133, 212)
# pixels).
press_open_com() {
    local wid deadline=$((SECONDS + 60))
    # Under wine the first window can be replaced right after it maps: look again until the
    # window found still stands once the window manager has it.
    until wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tiny13, AD und PWM neu' | head -n 1) &&
        [ -n "$wid" ] && wait_for_window_manager "$wid" && client_geometry "$wid"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "the panel's window did not appear" >&2; return 1; }
        sleep 0.2
    done
    xdotool mousemove --sync $((X + 133)) $((Y + 212)) click 1
}

# After press_open_com: waits until the board's log $2, read with logtool $1, shows the start
# sequence (within 20 s) and then $3 ticks (within $4 ms, 20000 if not given). A failure says
# which did not come, with the end of file $5, if named.
wait_for_live_board() {
    local logtool=$1 log=$2 ticks=$3 bound=${4:-20000} details=${5:-}
    "$logtool" wait "$log" start 1 20000 ||
        fail "no start sequence reached the board${details:+: $(tail -n 20 "$details")}"
    "$logtool" wait "$log" "in 0x38" "$ticks" "$bound" ||
        fail "fewer than $ticks ticks reached the board${details:+: $(tail -n 20 "$details")}"
}
