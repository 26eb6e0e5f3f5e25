#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the wine prefix that the Windows build's Qt tests share (TINY13_WINEPREFIX), before
# any of them starts, and waits until wine's start-up processes in it are done.
set -euo pipefail
here=$(dirname "$0")
. "$here/../prologue.sh"
TINY13_WINE_SHARED=1
. "$here/wine.sh"
init_wine
