#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The built panel in a real window under Xvfb (with a window manager), driven by real input
# events, against tiny13-sim with fixed readings.
# Usage: e2e_window.sh PANEL SIM CHECKER LOGTOOL ARTIFACT_DIR
set -euo pipefail
panel=$1 sim=$2 checker=$3 logtool=$4 artifacts=$5
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
. "$here/simulator.sh"
mkdir -p "$artifacts"
log=$work/sim.log
start_xvfb
at_exit 'cp "$log" "$artifacts/e2e-sim.log" 2>/dev/null'

start_simulator "$sim" --log "$log"

start_window_manager
pids+=("$WM_PID")

LC_ALL=C.UTF-8 TARVOS_COM3=$device "$panel" >"$artifacts/e2e-panel.log" 2>&1 &
panel_pid=$!
pids+=($panel_pid)

press_open_com
# Four ticks, then back from the button to the PWM scroll bar and three steps to the right.
wait_for_live_board "$logtool" "$log" 4
xdotool key --delay 150 shift+Tab Right Right Right
"$logtool" wait "$log" "pwm 4" 1 10000 || fail "the third PWM step did not reach the board"
# Two more ticks to show the readouts after the PWM changes.
"$logtool" wait "$log" "in 0x38" 6 20000 || fail "the ticks stopped after the PWM changes"
# The sixth tick's replies all sent (three bytes of 0 a tick: ADC2's low byte, each frequency's
# third), so the screenshot comes after its readouts.
"$logtool" wait "$log" "out 0x00" 18 10000 || fail "the sixth tick's replies were not all sent"
import -window root "$artifacts/panel-live.png"
"$checker" "$artifacts/panel-live.png" "$X" "$Y" "$WIDTH" "$HEIGHT" live

close_window "$panel_pid" 20 "the panel" "$artifacts/e2e-panel.log"
"$logtool" wait "$log" hangup 1 10000 || fail "no hang-up after closing"
stop_simulator || exit 1

"$logtool" events "$log" >"$work/events"
start_bytes=$(grep '^in ' "$work/events" | head -n 3 | tr '\n' ' ')
[ "$start_bytes" = "in 0x11 in 0x01 in 0x12 " ] || fail "start bytes were: $start_bytes"
for s in 2 3 4; do grep -qx "pwm $s" "$work/events" || fail "PWM setting $s did not reach the board"; done
[ "$(tail -n 1 "$work/events")" = hangup ] || fail "the hang-up was not the last event"

# Ticks: the ADC2 requests, 1100 ms apart. A loaded machine may delay a tick, but the timer
# keeps its rhythm, so every tick stays within half a period of its place in it; a lost tick
# puts the ones after it a whole period late, a doubled one a whole period early. The median
# period is close to 1100 ms.
"$logtool" periods "$log" "in 0x38" >"$work/periods"
n=$(( $(wc -l <"$work/periods") + 1 ))
[ "$n" -ge 6 ] || fail "only $n ticks"
drift=$(awk '{ off += $1 - 1100; if (off < lo) lo = off; if (off > hi) hi = off }
             END { print hi - lo }' "$work/periods")
[ "$drift" -lt 550 ] ||
    fail "a tick lost or doubled: the ticks spread $drift ms about their rhythm; periods: $(tr '\n' ' ' <"$work/periods")"
median=$("$logtool" median <"$work/periods")
[ "$median" -ge 1050 ] && [ "$median" -le 1150 ] || fail "median tick period $median ms"
echo "e2e: $n ticks, start bytes, PWM 2 3 4, hang-up: all seen"
