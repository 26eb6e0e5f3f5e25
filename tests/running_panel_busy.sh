#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `tiny13-panel --history` while the running panel does not answer (stopped here with SIGSTOP,
# as a window thread held up would be): it waits a while, says so on standard error and ends
# with status 1, and the running panel keeps its socket; no second panel starts. Once the
# panel runs again, the request that waited shows its history, and the next one is answered
# at once. Real windows under Xvfb. Usage: running_panel_busy.sh PANEL
set -euo pipefail
panel=$1
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
. "$here/panel_windows.sh"
start_panel_display

"$panel" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
wait_for_window "$first" "$main_title"
socket=$(find "$XDG_RUNTIME_DIR" -type s)
[ -n "$socket" ] || fail "the panel made no socket"
inode=$(stat -c %i "$socket")

# Stopped: the system still accepts the connection, nobody answers it.
kill -STOP "$first"
started=$SECONDS
status=0
timeout 40 "$panel" --history >"$work/busy.out" 2>"$work/busy.err" || status=$?
waited=$((SECONDS - started))
[ "$status" = 1 ] || fail "--history to a stopped panel ended with $status: $(cat "$work/busy.err")"
grep -q '^tiny13-panel: Das Panel antwortet gerade nicht (es ist beschäftigt oder angehalten); es zeigt seinen Verlauf, sobald es wieder antwortet\.$' "$work/busy.err" ||
    fail "not said on standard error: $(cat "$work/busy.err")"
[ "$waited" -ge 5 ] || fail "gave up on the panel after $waited s only"
[ -S "$socket" ] && [ "$(stat -c %i "$socket")" = "$inode" ] ||
    fail "the running panel's socket was removed or replaced"
[ "$(panels_shown)" = 1 ] || fail "$(panels_shown) panels shown"

# A plain start beside it is a second panel, as ever, and takes nothing from the first.
"$panel" >"$work/plain.log" 2>&1 &
plain=$!
pids+=("$plain")
wait_for_window "$plain" "$main_title"
[ "$(stat -c %i "$socket")" = "$inode" ] || fail "the plain start replaced the socket"
kill "$plain"
wait "$plain" 2>/dev/null || true

# Running again: the request that waited in its socket shows the history.
kill -CONT "$first"
wait_for_window "$first" Verlauf
# Closed as a user closes it; a busy machine may take the key late, so it is sent again.
deadline=$((SECONDS + 30))
until [ -z "$(windows_of "$first" Verlauf)" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the history window does not close"
    window=$(windows_of "$first" Verlauf | head -n 1)
    [ -z "$window" ] || xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 2>/dev/null || true
    sleep 1
done
timeout 10 "$panel" --history >>"$work/busy.out" 2>&1 || fail "the next --history was not answered at once"
wait_for_window "$first" Verlauf
[ "$(panels_shown)" = 1 ] || fail "$(panels_shown) panels shown at the end"
echo "running panel: a stopped panel keeps its socket, the request waits for it"
