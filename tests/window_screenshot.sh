#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the panel in a real window under Xvfb, takes a screenshot, and checks pixels that a
# layout fault would move. Usage: window_screenshot.sh PANEL CHECKER ARTIFACT_DIR
set -euo pipefail
panel=$1 checker=$2 artifacts=$3
here=$(dirname "$0")
. "$here/xvfb.sh"
start_xvfb
mkdir -p "$artifacts"

"$panel" >"$artifacts/panel-window.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; kill $XVFB_PID 2>/dev/null' EXIT

wid=$(timeout 20 xdotool search --sync --onlyvisible --name 'Tiny13, AD und PWM neu' | head -n 1)
client_geometry "$wid"
# The first paint lands a moment after the window maps: look again until it is there (10 s).
deadline=$((SECONDS + 10))
until import -window root "$artifacts/panel-window.png" &&
    "$checker" "$artifacts/panel-window.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >"$artifacts/panel-window.check" 2>&1; do
    if [ "$SECONDS" -ge "$deadline" ]; then
        cat "$artifacts/panel-window.check" >&2
        exit 1
    fi
    sleep 0.2
done
cat "$artifacts/panel-window.check"
