#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A recording's durability under strace: each row is written and through to the disk (its
# fsync returned) before the next tick begins; and when fsync fails (EIO injected), the
# recording ends with its German reason, the rows before it whole.
# Usage: recording_fsync.sh PROBE
set -euo pipefail
probe=$1
. "$(dirname "$0")/../prologue.sh"
# LeakSanitizer cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
csv=$work/a.csv
rows=8

out=$(strace -f -qq -y -e trace=access,write,fsync -o "$work/strace" "$probe" "$csv" "$rows" 300)
[ "$out" = "recorded $rows" ] || fail "the probe said: $out"
# At each tick's marker every row before it (and the column names) is written and synced.
verdict=$(awk '
    /access\("\/recording-probe\/tick"/ {
        if (written != ticks + 1) { print "tick " ticks + 0 ": " written + 0 " of " ticks + 1 " rows written"; bad = 1; exit }
        if (synced != written) { print "tick " ticks + 0 ": " written - synced " written rows not synced (no fsync returned)"; bad = 1; exit }
        ++ticks; next
    }
    /write\([0-9]+<[^>]*a\.csv>/ { ++written; next }
    /fsync\([0-9]+<[^>]*a\.csv>.*= 0/ { ++synced; next }
    /fsync\([0-9]+<[^>]*a\.csv> <unfinished/ { pending[$2] = 1; next }
    /<\.\.\. fsync resumed>.*= 0/ { if (pending[$2]) { ++synced; delete pending[$2] } }
    END { if (!bad && !ticks) print "no tick seen" }' "$work/strace")
[ -z "$verdict" ] || fail "a row was not on the disk before the next tick: $verdict"
fsyncs=$(grep -c 'fsync([0-9]*<[^>]*a\.csv>' "$work/strace" || true)
[ "$fsyncs" -eq $((rows + 1)) ] || fail "$fsyncs fsync calls for $rows rows and the column names"
echo "each of $rows rows synced before the next tick ($fsyncs fsync calls)"

# The third fsync fails, as a dying stick's would.
status=0
out=$(strace -f -qq -e trace=fsync -e inject=fsync:error=EIO:when=3 -o "$work/strace2" \
    "$probe" "$csv" "$rows" 20) || status=$?
grep -q '= -1 EIO .*(INJECTED)' "$work/strace2" || fail "no fsync failed: $(cat "$work/strace2")"
[ "$status" -eq 2 ] || fail "the recording went on past a failed fsync (status $status): $out"
[[ $out == "failed: Die Datei lässt sich nicht auf den Datenträger schreiben ("* ]] ||
    fail "not the failed write-through's reason: $out"
[ "$(tail -c 2 "$csv" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the file ends in half a row"
echo "a failed fsync ends the recording: $out"
