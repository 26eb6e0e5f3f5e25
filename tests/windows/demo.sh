#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Tiny13 Panel (Demo)" under wine, as a Windows user without a board starts it: the unzipped
# tiny13-panel-demo.exe, in a real window on Xvfb, no simulator process and no pseudo-terminal.
# The launcher is a GUI program (no console window), it starts the panel and ends, and "Open
# COM" with the preset 3 gives live readings from the board inside tarvos.dll.
# With LINK, the demo is started from that Start-menu link (a .lnk file), as from the menu.
# Usage: demo.sh LINUX_BUILD PANEL_FOLDER [LINK] (the folder with tiny13-panel-demo.exe)
set -euo pipefail
linux=$(realpath "$1") dist=$(realpath "$2") link=${3:-}
here=$(dirname "$0")
. "$here/../prologue.sh"
. "$here/../xvfb.sh"
. "$here/wine.sh"
logtool=$linux/bin/logtool
demo=$dist/tiny13-panel-demo.exe

[ -f "$demo" ] || fail "the zip holds no tiny13-panel-demo.exe"
# Subsystem 2 is the Windows GUI: started from the Start menu, no console window opens.
subsystem=$(objdump -p "$demo" | grep '^Subsystem')
grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$subsystem" ||
    fail "tiny13-panel-demo.exe is not a GUI program: $subsystem"

start_xvfb
init_wine
start_window_manager
pids+=("$WM_PID")
# The test's additions to the user's environment: the board's log and the trace, and ADC3 at
# the reading whose bar the screenshot checker knows; ADC2 and the frequency drift as in the
# demo.
board=$work/board.log
launch=("$demo")
[ -z "$link" ] || launch=(start /unix "$link")
TARVOS_SIM="--adc3 1000 --log \"$(wine_path "$board")\"" TARVOS_TRACE=$(wine_path "$work/trace.log") \
    run_wine "${launch[@]}" >"$work/demo.out" || fail "the launcher failed: $(cat "$work/stderr")"
press_open_com
wait_for_live_board "$logtool" "$board" 3 15000 "$work/stderr"
at_exit 'cp "$work/live.png" "$linux/artifacts/wine-demo.png" 2>/dev/null'
wait_for_screenshot "$work/live.png" "$linux/bin/screenshot_check" live
# The launcher has ended; the panel it started closes through the window manager.
xdotool key alt+F4
"$logtool" wait "$board" hangup 1 10000 || fail "closing did not close the port"

"$logtool" events "$work/trace.log" >"$work/calls"
grep -qx 'OPENCOM "COM3:9600,N,8,1" -> 1' "$work/calls" || fail "COM3 did not open: $(head -n 3 "$work/calls")"
! grep -qx 'READBYTE -> -1' "$work/calls" || fail "a read timed out"
adc2=$(awk '/^SENDBYTE 56$/ { n = 2; v = 0; next }
    n > 0 && /^READBYTE -> / { v = v * 256 + $3; if (--n == 0) print v }' "$work/calls" | sort -u | wc -l)
[ "$adc2" -ge 3 ] || fail "ADC2 did not move: $adc2 distinct readings"
"$logtool" events "$board" | grep '^in ' | head -n 3 | tr '\n' ' ' | grep -qx 'in 0x11 in 0x01 in 0x12 ' ||
    fail "start bytes: $("$logtool" events "$board" | grep '^in ' | head -n 3 | tr '\n' ' ')"
# Tick time: from each CLEARBUFFER to the tick's last READBYTE, in the library's own trace.
tick=$("$logtool" tick-times "$work/trace.log" | "$logtool" median)
echo "FIGURE windows demo: median tick time $tick ms on the board inside tarvos.dll (the wire: 14.58 ms)"
echo "windows demo: the launcher started the panel, live readings from the board inside tarvos.dll"
