#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts the panel in a real window under Xvfb, takes a screenshot, and checks pixels that a
# layout fault would move. Usage: window_screenshot.sh PANEL CHECKER ARTIFACT_DIR
set -euo pipefail
panel=$1 checker=$2 artifacts=$3
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
start_xvfb
mkdir -p "$artifacts"

"$panel" >"$artifacts/panel-window.log" 2>&1 &
pids+=($!)

wid=$(timeout 60 xdotool search --sync --onlyvisible --name 'Tiny13, AD und PWM neu' | head -n 1)
client_geometry "$wid"
# The first paint lands a moment after the window maps.
wait_for_screenshot "$artifacts/panel-window.png" "$checker"
cat "$artifacts/panel-window.check"
