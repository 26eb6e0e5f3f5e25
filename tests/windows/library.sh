#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows library test under wine: three Linux pseudo-terminal peers mapped as COM7 (sends
# every byte back), COM8 (back after 150 ms) and COM9 (hangs up after 3 bytes), the trace into a
# file, and test_tarvos_win.exe beside tarvos.dll. Runs headless.
# Usage: library.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2")
. "$(dirname "$0")/../prologue.sh"
. "$(dirname "$0")/wine.sh"

peer() {
    mkfifo "$work/$1"
    "$linux/bin/pty_peer" "${@:2}" >"$work/$1" &
    pids+=($!)
    read -r "$1" <"$work/$1"
}
init_wine
peer com7
peer com8 --delay-ms 150
peer com9 --hangup-after 3
cp "$windows/bin/tarvos.dll" "$windows/bin/test_tarvos_win.exe" "$work/"
status=0
TARVOS_COM7=$(wine_path "$com7") TARVOS_COM8=$(wine_path "$com8") TARVOS_COM9=$(wine_path "$com9") \
    run_wine "$work/test_tarvos_win.exe" >"$work/out.txt" || status=$?
cat "$work/out.txt"
[ "$status" -eq 0 ] || fail "$status failures; the library said: $(cat "$work/stderr")"
# A run of its own with the trace, whose writes would blur the timing figures: into a folder
# whose name the German ANSI code page cannot hold, the value in quotes as cmd's
# set TARVOS_TRACE="..." leaves it.
mkdir "$work/Łukasz"
trace=$work/Łukasz/trace.log
TARVOS_COM7=$(wine_path "$com7") TARVOS_TRACE="\"$(wine_path "$trace")\"" LC_ALL=de_DE.UTF-8 \
    run_wine "$work/test_tarvos_win.exe" trace >>"$work/out.txt" || fail "the traced run failed"
[ -s "$trace" ] || fail "no trace in $trace: $(ls "$work" "$work/Łukasz"; cat "$work/stderr")"
# The trace, in the same line format as on Linux.
"$linux/bin/logtool" events "$trace" >"$work/calls"
grep -qx 'OPENCOM "COM7:9600,N,8,1" -> 1' "$work/calls" || fail "no OPENCOM in the trace: $(cat "$work/calls")"
grep -qx 'READBYTE -> 255' "$work/calls" || fail "no READBYTE in the trace"
grep -qx 'CLOSECOM' "$work/calls" || fail "no CLOSECOM in the trace"
echo "windows library: all cases under wine, the trace written"
