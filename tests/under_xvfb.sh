#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a window test program in a private Xvfb with a window manager, so its windows, menus,
# focus and shortcuts behave as on a desktop. Usage: under_xvfb.sh PROGRAM [ARGS...]
set -euo pipefail
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
start_xvfb
start_window_manager
"$@"
