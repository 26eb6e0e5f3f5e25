#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tiny13-panel.exe under wine, in a real window on Xvfb, against tiny13-sim on Linux through
# the COM mapping: Open COM, the start bytes, ticks about 1100 ms apart, a PWM change on the
# line, the readouts filled, and a clean close with CLOSECOM. Prints the tick period and the
# tick time as the trace shows them.
# Usage: panel.sh LINUX_BUILD PANEL_FOLDER (the unzipped folder with tiny13-panel.exe)
set -euo pipefail
linux=$(realpath "$1") dist=$(realpath "$2")
here=$(dirname "$0")
. "$here/../prologue.sh"
. "$here/../xvfb.sh"
. "$here/../simulator.sh"
. "$here/wine.sh"
logtool=$linux/bin/logtool

start_xvfb
log=$work/sim.log
start_simulator "$linux/bin/tiny13-sim" --log "$log"
start_window_manager
pids+=("$WM_PID")
# A COM number that no port wine detects takes; wine would remap its own ones at each start.
TARVOS_COM3=$(wine_path "$device") TARVOS_TRACE=$(wine_path "$work/trace.log") \
    "$WINE" "$dist/tiny13-panel.exe" >"$work/panel.out" 2>>"$work/stderr" &
panel=$!
pids+=($panel)
press_open_com
wait_for_live_board "$logtool" "$log" 4 15000
xdotool key --delay 150 shift+Tab Right
"$logtool" wait "$log" "pwm 2" 1 10000 || fail "the PWM change did not reach the board"
"$logtool" wait "$log" "in 0x38" 6 20000 || fail "the ticks stopped"
at_exit 'cp "$work/live.png" "$linux/artifacts/wine-panel.png" 2>/dev/null'
wait_for_screenshot "$work/live.png" "$linux/bin/screenshot_check" live
close_window "$panel" 20 "the panel" "$work/stderr"
"$logtool" wait "$log" hangup 1 10000 || fail "no hang-up after closing"
stop_simulator || exit 1
"$logtool" events "$work/trace.log" | grep -qx CLOSECOM || fail "closing did not call CLOSECOM"

"$logtool" events "$log" | grep '^in ' | head -n 3 | tr '\n' ' ' | grep -qx 'in 0x11 in 0x01 in 0x12 ' ||
    fail "start bytes: $("$logtool" events "$log" | grep '^in ' | head -n 3 | tr '\n' ' ')"
"$logtool" periods "$log" "in 0x38" >"$work/periods"
n=$(wc -l <"$work/periods")
median=$("$logtool" median <"$work/periods")
[ "$median" -ge 1050 ] && [ "$median" -le 1150 ] || fail "median tick period $median ms"
# Tick time: from each CLEARBUFFER to the tick's last READBYTE, in the library's own trace.
tick=$("$logtool" tick-times "$work/trace.log" | "$logtool" median)
echo "FIGURE windows panel: median tick period $median ms over $n periods, median tick time $tick ms"
echo "windows panel: Open COM, start bytes, ticks, PWM, readouts and CLOSECOM under wine"
