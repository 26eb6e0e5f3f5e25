#!/usr/bin/env bash
# The built panel in a real window under Xvfb (with a window manager), driven by real input
# events, against tiny13-sim with fixed readings.
# Usage: e2e_window.sh PANEL SIM CHECKER ARTIFACT_DIR
set -euo pipefail
panel=$1 sim=$2 checker=$3 artifacts=$4
here=$(dirname "$0")
. "$here/xvfb.sh"
mkdir -p "$artifacts"
work=$(mktemp -d)
log=$work/sim.log
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    kill "$XVFB_PID" 2>/dev/null || true
    cp "$log" "$artifacts/e2e-sim.log" 2>/dev/null || true
    rm -rf "$work"
}
fail() { echo "FAIL: $*" >&2; exit 1; }

start_xvfb
trap cleanup EXIT

mkfifo "$work/device"
"$sim" --adc2 512 --adc3 1000 --freq 1234 --log "$log" >"$work/device" &
pids+=($!)
read -r device <"$work/device"

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

LC_ALL=C.UTF-8 TARVOS_COM3=$device "$panel" >"$artifacts/e2e-panel.log" 2>&1 &
panel_pid=$!
pids+=($panel_pid)

wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tiny13, AD und PWM neu' | head -n 1)
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid"
sleep 0.3
client_geometry "$wid"

# "Open COM": 1395,3000 twips, 1215 x 375 -> centre at (133, 212) pixels.
xdotool mousemove --sync $((X + 133)) $((Y + 212)) click 1
sleep 4.6
# Back from the button to the PWM scroll bar, then three steps to the right.
xdotool key --delay 150 shift+Tab Right Right Right
sleep 2.4
import -window root "$artifacts/panel-live.png"
"$checker" "$artifacts/panel-live.png" "$X" "$Y" "$WIDTH" "$HEIGHT" live

# Close it as a user does, through the window manager.
xdotool key alt+F4
for _ in $(seq 50); do kill -0 "$panel_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$panel_pid" 2>/dev/null && fail "the panel did not close"
wait "$panel_pid" || fail "the panel exited with status $?"
sleep 0.3

grep -q ' start$' "$log" || fail "no start sequence reached the board"
start_bytes=$(awk '$2 == "in" {print $3}' "$log" | head -n 3 | tr '\n' ' ')
[ "$start_bytes" = "0x11 0x01 0x12 " ] || fail "start bytes were: $start_bytes"
for s in 2 3 4; do grep -q " pwm $s\$" "$log" || fail "PWM setting $s did not reach the board"; done
[ "$(tail -n 1 "$log" | awk '{print $2}')" = hangup ] || fail "no hang-up after closing"

# Ticks: the times of the ADC2 requests, about 1100 ms apart.
awk '$2 == "in" && $3 == "0x38" {print $1}' "$log" >"$work/ticks"
n=$(wc -l <"$work/ticks")
[ "$n" -ge 5 ] || fail "only $n ticks in 7 s"
# Each period near 1100 ms (a loaded machine may delay one tick), their median close to it.
awk 'NR > 1 { print $1 - prev } { prev = $1 }' "$work/ticks" | sort -n >"$work/periods"
bad=$(awk '$1 < 800 || $1 > 1400' "$work/periods" | tr '\n' ' ')
median=$(awk '{ p[NR] = $1 } END { print p[int((NR + 1) / 2)] }' "$work/periods")
[ -z "$bad" ] || fail "tick periods off: $bad"
awk -v m="$median" 'BEGIN { exit !(m >= 1050 && m <= 1150) }' || fail "median tick period $median ms"
echo "e2e: $n ticks, start bytes, PWM 2 3 4, hang-up: all seen"
