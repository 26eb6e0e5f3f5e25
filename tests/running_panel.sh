#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `tiny13-panel --history` on a display where a panel runs: that panel raises its history
# window and no second panel starts; with none running, or only a socket left by one that was
# killed, it starts one with the history open. A plain start beside a running panel is a
# second panel as ever, and takes nothing from the first. Real windows under Xvfb.
# Usage: running_panel.sh PANEL
set -euo pipefail
panel=$1
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
. "$here/panel_windows.sh"
start_panel_display

# Closes window $1 as a user does, through the window manager.
close_through_wm() { xdotool windowactivate --sync "$1" key --clearmodifiers alt+F4; }

# None runs: a panel starts, with its history.
"$panel" --history >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for_window "$first" "$main_title"
wait_for_window "$first" Verlauf
socket=$(find "$XDG_RUNTIME_DIR" -type s)
[ "$(wc -l <<<"$socket")" = 1 ] && [ -n "$socket" ] || fail "no one socket in the runtime folder: $socket"
[ $((0$(stat -c %a "$socket") & 077)) = 0 ] || fail "others may use the socket: $(stat -c %A "$socket")"

# Its history closed, then asked for again: the running panel shows it, nothing else starts.
close_through_wm "$(windows_of "$first" Verlauf)"
until [ -z "$(windows_of "$first" Verlauf)" ]; do sleep 0.1; done
timeout 10 "$panel" --history >"$work/second.log" 2>&1 ||
    fail "the second start did not end at once ($?): $(cat "$work/second.log")"
wait_for_window "$first" Verlauf
[ "$(panels_shown)" = 1 ] || fail "$(panels_shown) panels shown"
history=$(windows_of "$first" Verlauf)
[ "$(xdotool getactivewindow)" = "$history" ] || fail "the history window is not the active one"

# A plain start is a second panel, as ever; the next "Verlauf" still goes to the first.
"$panel" >"$work/plain.log" 2>&1 &
plain=$!
pids+=("$plain")
wait_for_window "$plain" "$main_title"
close_through_wm "$history"
until [ -z "$(windows_of "$first" Verlauf)" ]; do sleep 0.1; done
timeout 10 "$panel" --history >>"$work/second.log" 2>&1 || fail "the third start did not end at once"
wait_for_window "$first" Verlauf
[ -z "$(windows_of "$plain" Verlauf)" ] || fail "the plain start showed the history"
kill "$plain"

# The first panel killed, its socket left behind: the next "Verlauf" starts a panel of its own.
kill -KILL "$first"
wait "$first" 2>/dev/null || true
[ -S "$socket" ] || fail "the killed panel's socket is gone: nothing left to test"
"$panel" --history >"$work/after.log" 2>&1 &
after=$!
pids+=("$after")
wait_for_window "$after" "$main_title"
wait_for_window "$after" Verlauf
[ "$(panels_shown)" = 1 ] || fail "$(panels_shown) panels shown after the restart"
timeout 10 "$panel" --history >>"$work/second.log" 2>&1 || fail "the start after the restart did not end at once"
kill -0 "$after" || fail "the new panel ended"
