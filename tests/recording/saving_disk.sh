#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Daten speichern…" over an older file onto a disk that fills up: a small tmpfs in a mount
# namespace of this test's own (through a user namespace as an ordinary user, or as root), as
# recording_disk.sh makes it. Whether the disk is full from the first byte or only part way,
# the save must fail with the recording's "Der Datenträger ist voll", and the older file must
# stay whole, with no temporary file left beside it. Skipped where no such namespace can be
# made. Usage: saving_disk.sh PROBE
set -euo pipefail
. "$(dirname "$0")/../small_disk.sh"
probe=$1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
csv=$work/stick/Tiny13.csv
printf 'alt\r\n' >"$csv"
cp "$csv" "$work/older.csv"

# $1 rows over the older file: fails for the full disk, and leaves the older file alone.
save_fails() {
    local rows=$1 what=$2 status=0 out
    out=$("$probe" --save "$csv" "$rows") || status=$?
    [ "$status" -eq 2 ] || fail "$what: the save did not fail (status $status): $out"
    [[ $out == "failed: Der Datenträger ist voll"* ]] || fail "$what: not the full disk's reason: $out"
    cmp -s "$csv" "$work/older.csv" || fail "$what: the older file changed: $(od -c "$csv" | head -3)"
    local left
    left=$(cd "$work/stick" && ls -A | grep -v -x -e Tiny13.csv -e filler || true)
    [ -z "$left" ] || fail "$what: left beside it: $left"
    echo "$what: $out"
}

# Not a byte more: the first write of the new file fails.
head -c 1000000 /dev/zero >"$work/stick/filler" 2>/dev/null || true
save_fails 10 "full from the start"
# Room for about 28 KB: the session (about 450 KB) fills it part way.
rm "$work/stick/filler"
head -c 100000 /dev/zero >"$work/stick/filler"
save_fails 5000 "full part way"
# And with room enough the save goes over the older file.
rm "$work/stick/filler"
out=$("$probe" --save "$csv" 20) || fail "the save with room failed: $out"
[ "$(head -c 3 "$csv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "not the new file"
[ "$(wc -l <"$csv")" -eq 21 ] || fail "not 20 rows: $(wc -l <"$csv")"
echo "with room: $out"
