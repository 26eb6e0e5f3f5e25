#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `tiny13-panel.exe --history` under wine, in real windows on Xvfb: with none running it starts
# a panel with its history; beside a running panel it has that panel raise its history and
# ends with status 0, one main window in all. The panel's pipe is this user's alone (its owner
# and the only one its DACL lets in), and a pipe that another owner took first under its name
# is not told anything: that start is a panel of its own.
# Usage: running_panel.sh PANEL_FOLDER PIPE_PROBE (the unzipped folder with tiny13-panel.exe)
set -euo pipefail
dist=$(realpath "$1") probe_exe=$(realpath "$2")
here=$(dirname "$0")
. "$here/../prologue.sh"
. "$here/../xvfb.sh"
. "$here/wine.sh"
main_title='Tiny13, AD und PWM neu'
# Beside the panel, for its Qt DLLs.
cp "$probe_exe" "$dist/pipe_probe.exe"
probe() { run_wine "$dist/pipe_probe.exe" "$@"; }

windows_named() { xdotool search --all --onlyvisible --name "^$1\$" 2>/dev/null || true; }
shown() { windows_named "$1" | grep -c . || true; }
# Waits up to 60 s (wine starts a program slowly) until a window named $1 shows.
wait_for_window() {
    local deadline=$((SECONDS + 60))
    until [ "$(shown "$1")" -ge 1 ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no window \"$1\"; wine said: $(tail -n 20 "$work/stderr")"
        sleep 0.2
    done
}
wait_until_gone() {
    local deadline=$((SECONDS + 30))
    until [ "$(shown "$1")" = 0 ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the window \"$1\" stayed"
        sleep 0.2
    done
}
close_through_wm() { xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4; }

start_xvfb
init_wine
start_window_manager

# None runs: a panel starts, with its history.
"$WINE" "$dist/tiny13-panel.exe" --history >"$work/first.out" 2>>"$work/stderr" &
first=$!
pids+=("$first")
wait_for_window "$main_title"
wait_for_window Verlauf
probe show >"$work/show" || fail "the probe found no pipe: $(cat "$work/show")"
user=$(sed -n 's/^user //p' "$work/show")
[ -n "$user" ] || fail "the probe named no user: $(cat "$work/show")"
grep -qx "pipe O:${user}D:(A;;FA;;;$user)" "$work/show" ||
    fail "the pipe is not this user's alone: $(cat "$work/show")"

# Its history closed, then asked for again: the running panel shows it, nothing else starts.
close_through_wm "$(windows_named Verlauf)"
wait_until_gone Verlauf
status=0
timeout 60 "$WINE" "$dist/tiny13-panel.exe" --history >"$work/second.out" 2>>"$work/stderr" || status=$?
[ "$status" = 0 ] || fail "the second start ended with status $status"
wait_for_window Verlauf
[ "$(shown "$main_title")" = 1 ] || fail "$(shown "$main_title") panels shown"
[ "$(shown Verlauf)" = 1 ] || fail "$(shown Verlauf) history windows shown"
[ "$(xdotool getactivewindow)" = "$(windows_named Verlauf)" ] || fail "the history window is not the active one"
kill -0 "$first" || fail "the first panel ended"
xdotool windowactivate --sync "$(windows_named "$main_title")"
close_window "$first" 30 "the first panel" "$work/stderr"
wait_until_gone Verlauf

# Another owner's pipe under the panel's name: never asked, and the start is a panel of its own.
probe squat 60 >"$work/squat" &
squatter=$!
pids+=("$squatter")
deadline=$((SECONDS + 60))
until grep -qx listening "$work/squat"; do
    [ "$SECONDS" -lt "$deadline" ] && kill -0 "$squatter" 2>/dev/null ||
        fail "the squatter did not listen: $(cat "$work/squat")"
    sleep 0.2
done
"$WINE" "$dist/tiny13-panel.exe" --history >"$work/third.out" 2>"$work/third.err" &
third=$!
pids+=("$third")
wait_for_window "$main_title"
wait_for_window Verlauf
wait "$squatter" || fail "the squatter failed: $(cat "$work/squat")"
grep -qx connected "$work/squat" || fail "the start did not reach the squatter's pipe: $(cat "$work/squat")"
grep -qx 'received: ' "$work/squat" || fail "the squatter was told: $(cat "$work/squat")"
grep -q 'belongs to another user; not used' "$work/third.err" ||
    fail "the start did not say why: $(cat "$work/third.err")"
xdotool windowactivate --sync "$(windows_named "$main_title")"
close_window "$third" 30 "the third panel" "$work/third.err"
echo "windows running panel: --history raised the running panel's history; the pipe is this user's alone; a squatter's pipe was told nothing"
