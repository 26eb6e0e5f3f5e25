#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The menu entry's "Tiny13 Panel (Demo)" action, run as a desktop runs it: its Exec line from
# the installed desktop file, in a clean environment (the display and the session bus) whose
# PATH holds the installed programs, in a real window under Xvfb. "Open COM" with the preset 3
# must give live readings from the simulated board inside the library, with no simulator
# process and no device.
# Usage: demo_window.sh BUILD_DIR LOGTOOL CHECKER  (installs into a temporary prefix)
#        demo_window.sh --prefix PREFIX LOGTOOL CHECKER  (an unpacked package's /usr)
set -euo pipefail
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
. "$here/prefix.sh"

installed_prefix "$@"
shift "$taken"
logtool=$1 checker=$2
entry=$prefix/share/applications/org.tiny13panel.Tiny13Panel.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
grep -qx 'Actions=.*demo;.*' "$entry" || fail "the entry lists no demo action"
action() { awk -v key="$1" '/^\[/ { in_demo = ($0 == "[Desktop Action demo]") }
    in_demo && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "$entry"; }
[ "$(action Name)" = "Tiny13 Panel (Demo)" ] || fail "the demo action is named '$(action Name)'"
exec_line=$(action Exec)
[ -n "$exec_line" ] || fail "the demo action has no Exec line"
# Field codes (%f, %u, ...) would need a desktop's expansion; the demo takes none.
case "$exec_line" in *%*) fail "unexpected field code in: $exec_line" ;; esac
read -r -a command <<<"$exec_line"

start_xvfb
start_window_manager
pids+=("$WM_PID")
# The test's own additions to the user's environment: the board's log and the trace, to see
# the line, and ADC3 fixed at the reading whose bar the screenshot checker knows. ADC2 and the
# frequency stay the demo's own, drifting.
env -i DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" HOME="$work" PATH="$prefix/bin:/usr/bin:/bin" \
    TARVOS_SIM="--adc3 1000 --log $work/board.log" TARVOS_TRACE="$work/trace.log" "${sanitizer_settings[@]}" \
    "${command[@]}" >"$work/panel.log" 2>&1 &
panel=$!
pids+=($panel)
press_open_com
wait_for_live_board "$logtool" "$work/board.log" 3 20000 "$work/panel.log"
wait_for_screenshot "$work/live.png" "$checker" live
close_window "$panel" 20 "the demo panel" "$work/panel.log"
"$logtool" wait "$work/board.log" hangup 1 10000 || fail "closing did not close the port"

"$logtool" events "$work/trace.log" >"$work/calls"
grep -qx 'OPENCOM "COM3:9600,N,8,1" -> 1' "$work/calls" || fail "COM3 did not open: $(head -n 3 "$work/calls")"
# Live readings: the board answered every request of the ticks, none timed out.
! grep -qx 'READBYTE -> -1' "$work/calls" || fail "a read timed out"
reads=$(grep -c '^READBYTE' "$work/calls")
[ "$reads" -ge 30 ] || fail "only $reads reads"
# The potentiometer on ADC2 turns: its readings differ from tick to tick.
adc2=$(awk '/^SENDBYTE 56$/ { n = 2; v = 0; next }
    n > 0 && /^READBYTE -> / { v = v * 256 + $3; if (--n == 0) print v }' "$work/calls" | sort -u | wc -l)
[ "$adc2" -ge 3 ] || fail "ADC2 did not move: $adc2 distinct readings"
"$logtool" events "$work/board.log" | grep '^in ' | head -n 3 | tr '\n' ' ' | grep -qx 'in 0x11 in 0x01 in 0x12 ' ||
    fail "start bytes: $("$logtool" events "$work/board.log" | grep '^in ' | head -n 3 | tr '\n' ' ')"
echo "demo: the menu's demo action opened a panel with live readings from the board in the library"
