#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs in the guest as the ordinary user, after COM3 has been mapped to the adapter: the panel
# in a real window under Xvfb, "Open COM" pressed with its preset 3, ticks reaching the board
# through ftdi_sio, live readouts on the screen, and a clean close.
# Usage: panel_in_guest.sh PANEL CHECKER LOGTOOL SIM_LOG OUT_DIR
set -euo pipefail
panel=$1 checker=$2 logtool=$3 simlog=$4 out=$5
here=$(dirname "$0")
. "$here/../prologue.sh"
. "$here/../xvfb.sh"
export XDG_RUNTIME_DIR=$HOME/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
start_xvfb
start_window_manager
pids+=("$WM_PID")
ticks=$(grep -c 'in 0x38' "$simlog" || true)
# As in the window tests on the host: no leak check of a Qt window (Debian's Qt has no frame
# pointers to tell its leaks from ours).
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QT_QPA_PLATFORM=xcb "$panel" \
    >"$out/panel.log" 2>&1 &
panel_pid=$!
pids+=("$panel_pid")
press_open_com
"$logtool" wait "$simlog" "in 0x38" $((ticks + 3)) 20000 || fail "fewer than three ticks reached the board"
# Made in HOME and copied out in one write: a file this user creates in the shared folder
# belongs to the host's account there, and import opens it more than once.
import -window root "$HOME/panel-usb.png"
cp "$HOME/panel-usb.png" "$out/panel-usb.png"
"$checker" "$HOME/panel-usb.png" "$X" "$Y" "$WIDTH" "$HEIGHT" live || fail "the readouts"
xdotool key alt+F4
timeout 10 tail --pid="$panel_pid" -f /dev/null || fail "the panel did not close"
wait "$panel_pid" || fail "the panel exited with status $?"
[ ! -s "$out/panel.log" ] || fail "the panel said: $(cat "$out/panel.log")"
echo "the panel: Open COM on the mapped adapter, three ticks, live readouts, closed"
