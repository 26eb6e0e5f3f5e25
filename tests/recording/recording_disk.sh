#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A recording onto a disk that fills up: a small tmpfs in a mount namespace of this test's
# own (through a user namespace as an ordinary user, or as root). The recording must end with
# "Der Datenträger ist voll", and every row in the file must be whole, so the file reads to
# its end. Skipped where no such namespace can be made. Usage: recording_disk.sh PROBE
set -euo pipefail
. "$(dirname "$0")/../small_disk.sh"
probe=$1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# Most of it taken: a few hundred rows fit, the last of them across a page that is not there.
head -c 100000 /dev/zero >"$work/stick/filler"
csv=$work/stick/Tiny13.csv
status=0
out=$("$probe" "$csv" 5000 0) || status=$?
[ "$status" -eq 2 ] || fail "the recording did not end (status $status): $out"
[[ $out == "failed: Der Datenträger ist voll"* ]] || fail "not the full disk's reason: $out"
[ -s "$csv" ] || fail "the file is empty"
last=$(tail -c 2 "$csv" | od -An -c | tr -d ' ')
[ "$last" = '\r\n' ] || fail "the file ends in half a row: ...$(tail -c 40 "$csv" | od -An -c | tr -s ' ')"
# Every line whole: eleven fields (the last, the note, empty), none of them with an open quote.
bad=$(tail -n +2 "$csv" | awk -F ';' '{ q = gsub(/"/, "\""); if (NF != 11 || q % 2) print NR + 1 ": " $0 }')
[ -z "$bad" ] || fail "rows not whole: $bad"
rows=$(($(wc -l <"$csv") - 1))
[ "$rows" -gt 10 ] || fail "only $rows rows before the disk was full"
# And as a CSV reader sees it (pandas, where it is installed, reads the same).
python3 - "$csv" "$rows" <<'PY' || fail "the file does not read as CSV to its end"
import csv, sys
with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f, delimiter=";"))
assert all(len(r) == 11 for r in rows), [r for r in rows if len(r) != 11]
assert len(rows) - 1 == int(sys.argv[2]), len(rows)
try:
    import pandas
except ImportError:
    sys.exit(0)
data = pandas.read_csv(sys.argv[1], sep=";", decimal=",", encoding="utf-8-sig")
assert len(data) == int(sys.argv[2]), len(data)
PY
echo "disk full after $rows whole rows: $out"
