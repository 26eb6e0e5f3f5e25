#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The workbook as its readers see it, beside the CSV of the same session: openpyxl reads the
# cells' types and formats, the frozen bold header, the facts and the chart's series; LibreOffice
# (headless, in German) converts every sheet back to CSV, each value of which must be the panel's
# own, and reads the chart as a native one with the PWM on its second axis. A session of 2,500
# rows on sheets of 1,000 rows continues on three; the same for a recording read back from its
# file. Usage: workbook_clients.sh PROBE
set -euo pipefail
probe=$1
python=/usr/bin/python3 # Debian's, with Debian's openpyxl
if ! command -v soffice >/dev/null || ! "$python" -c 'import openpyxl' 2>/dev/null; then
    echo "SKIPPED: needs LibreOffice (libreoffice-calc-nogui) and python3-openpyxl"
    exit 77
fi
. "$(dirname "$0")/../prologue.sh"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The session passes the end of summer time in Berlin: the local times repeat an hour.
TZ=Europe/Berlin "$probe" "$work" 2500 1000 || fail "the probe could not write the files"
cmp -s "$work/session.csv" "$work/recording.csv" || fail "the recording is not the saved session"

# LibreOffice as a user of its own, in German: every sheet as CSV ("-1"), the cells as shown.
calc() {
    LC_ALL=de_DE.UTF-8 LANGUAGE=de timeout 120 soffice "-env:UserInstallation=file://$work/profile" \
        --headless --norestore --convert-to "$1" --outdir "$work/$2" "$3" >"$work/soffice.log" 2>&1 ||
        fail "LibreOffice did not convert $3: $(cat "$work/soffice.log")"
}
for name in session recording; do
    calc 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1031,false,true,true,false,false,-1' "$name-csv" \
        "$work/$name.xlsx"
    calc fods "$name-ods" "$work/$name.xlsx"
    "$python" "$(dirname "$0")/workbook_clients.py" "$work/$name.csv" "$work/$name.xlsx" 1000 \
        --pc PC-Labor-3 --port COM3 --calc "$work/$name-csv" "$work/$name-ods/$name.fods" ||
        fail "$name.xlsx does not read as $name.csv"
done
echo "both workbooks read as their CSV files"
