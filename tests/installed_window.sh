#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs into a temporary prefix, starts the installed panel in a real window with no library
# path set, presses "Open COM" against tiny13-sim and closes the window: the installed program
# must find the installed library. Usage: installed_window.sh BUILD_DIR LOGTOOL
set -euo pipefail
build=$1 logtool=$2
here=$(dirname "$0")
. "$here/xvfb.sh"
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/tiny13-panel bin/tiny13-sim lib/libtarvos.so include/tarvos.h \
         share/applications/tiny13-panel.desktop; do
    [ -e "$work/prefix/$f" ] || fail "$f was not installed"
done

start_xvfb
trap cleanup EXIT
mkfifo "$work/device"
"$work/prefix/bin/tiny13-sim" --baud 0 --adc2 1023 --log "$work/sim.log" >"$work/device" &
pids+=($!)
read -r device <"$work/device"
start_window_manager
pids+=("$WM_PID")

env -u LD_LIBRARY_PATH TARVOS_COM3="$device" TARVOS_TRACE="$work/trace.log" \
    "$work/prefix/bin/tiny13-panel" >"$work/panel.log" 2>&1 &
panel=$!
pids+=($panel)
wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tiny13, AD und PWM neu' | head -n 1)
wait_for_window_manager "$wid"
client_geometry "$wid"
xdotool mousemove --sync $((X + 133)) $((Y + 212)) click 1
"$logtool" wait "$work/sim.log" "in 0x38" 1 10000 || fail "no tick reached the board: $(cat "$work/panel.log")"
xdotool key alt+F4
timeout 10 tail --pid="$panel" -f /dev/null || fail "the installed panel did not close"
wait "$panel" || fail "the installed panel exited with status $?"

"$logtool" events "$work/trace.log" >"$work/calls"
grep -qx 'OPENCOM "COM3:9600,N,8,1" -> 1' "$work/calls" || fail "the installed library did not open the port: $(cat "$work/panel.log")"
grep -qx 'CLOSECOM' "$work/calls" || fail "closing did not close the port"
echo "installed panel found its library and polled the board"
