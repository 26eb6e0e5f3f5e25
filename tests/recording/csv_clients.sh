#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A recording with notes as the programs that open it see it: LibreOffice (headless, German,
# importing it as a double-click does: ';' between fields, '"' around text, UTF-8) and pandas
# with the README's line. Each row one row with the column "Notiz" last, the notes as their
# text, none read as a formula, the other rows' notes empty, the numbers numbers.
# Usage: csv_clients.sh PROBE
set -euo pipefail
probe=$1
python=/usr/bin/python3 # Debian's, with Debian's pandas
if ! command -v soffice >/dev/null || ! "$python" -c 'import pandas' 2>/dev/null; then
    echo "SKIPPED: needs LibreOffice (libreoffice-calc-nogui) and python3-pandas"
    exit 77
fi
. "$(dirname "$0")/../prologue.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$probe" --notes "$work/notiz.csv" 30 >"$work/notes.tsv" || fail "the probe could not record"
LC_ALL=de_DE.UTF-8 LANGUAGE=de timeout 120 soffice "-env:UserInstallation=file://$work/profile" \
    --headless --norestore --infilter="CSV:59,34,76,1,,1031" --convert-to fods \
    --outdir "$work/calc" "$work/notiz.csv" >"$work/soffice.log" 2>&1 ||
    fail "LibreOffice did not open the recording: $(cat "$work/soffice.log")"
"$python" "$(dirname "$0")/csv_clients.py" "$work/notiz.csv" "$work/notes.tsv" \
    "$work/calc/notiz.fods" || fail "the recording does not read as the panel wrote it"
echo "LibreOffice and pandas read the notes and the numbers"
