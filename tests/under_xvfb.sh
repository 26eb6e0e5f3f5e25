#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a window test program in a private Xvfb with a window manager, so its windows, menus,
# focus and shortcuts behave as on a desktop. Usage: under_xvfb.sh PROGRAM [ARGS...]
set -euo pipefail
here=$(dirname "$0")
. "$here/xvfb.sh"
start_xvfb
start_window_manager
trap 'kill $WM_PID 2>/dev/null || true; kill $XVFB_PID 2>/dev/null || true' EXIT
"$@"
