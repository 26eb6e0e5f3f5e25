#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Qt Test program of the Windows build under wine, in the prefix the build's Qt tests share
# (TINY13_WINEPREFIX, made by make_prefix.sh), or, when none is named, in a prefix of its own,
# made first (at the DPI that TINY13_WINE_DPI names, if any) and ended with the program (a
# program with windows on a display of its own: tests/CMakeLists.txt). Qt Test's output does
# not reach a pipe under wine: it goes to a file, shown when the program ends, so that CTest
# and tests/run_ctest.sh read it as they read a Linux test's. The exit status is the program's.
# Usage: qtest.sh PROGRAM [ARGS...]
set -euo pipefail
here=$(dirname "$0")
. "$here/../prologue.sh"
[ -z "${TINY13_WINEPREFIX:-}" ] || TINY13_WINE_SHARED=1
. "$here/wine.sh"
if [ -z "${TINY13_WINE_SHARED:-}" ]; then
    init_wine
    if [ -n "${TINY13_WINE_DPI:-}" ]; then
        # The DPI a user sets in Windows' display settings, read by the next wine start.
        "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
            /d "$TINY13_WINE_DPI" /f >/dev/null 2>>"$work/stderr"
        "$WINESERVER" -w 2>/dev/null || true
    fi
fi
program=$1
shift
status=0
run_wine "$program" -o "$(wine_path "$work/out.txt"),txt" "$@" || status=$?
if [ -f "$work/out.txt" ]; then
    tr -d '\r' <"$work/out.txt"
else
    echo "no output from $program; wine said: $(tail -n 20 "$work/stderr")"
fi
exit "$status"
