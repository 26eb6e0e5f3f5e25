# SPDX-License-Identifier: MIT
# Compares a workbook with the CSV of the same session, as openpyxl reads it and, given its
# conversions, as LibreOffice does.
# Usage: workbook_clients.py CSV XLSX SHEET_ROWS --pc NAME --port PORT [--calc CSV_FOLDER FODS]
import argparse
import csv
import datetime
import os
import re
import sys

import openpyxl

arguments = argparse.ArgumentParser()
arguments.add_argument("csv")
arguments.add_argument("xlsx")
arguments.add_argument("sheet_rows", type=int)
arguments.add_argument("--pc", required=True, help="the facts' PC")
arguments.add_argument("--port", required=True, help="the facts' port")
arguments.add_argument("--calc", nargs=2, metavar=("CSV_FOLDER", "FODS"),
                       help="LibreOffice's CSV of every sheet, and its flat ODS")
args = arguments.parse_args()
csv_path, xlsx_path = args.csv, args.xlsx
per_sheet = args.sheet_rows - 1
problems = []


def problem(text):
    problems.append(text)
    if len(problems) > 20:
        report()


def report():
    for p in problems[:20]:
        print("FAIL:", p, file=sys.stderr)
    sys.exit(1 if problems else 0)


with open(csv_path, encoding="utf-8-sig", newline="") as f:
    panel = list(csv.reader(f, delimiter=";"))
header, rows = panel[0], panel[1:]
WHEN, SECONDS, ADC2_COUNTS, ADC2_VOLTS, ADC3_COUNTS, SENSITIVITY, ADC3_VOLTS, FREQ, PWM, ANSWER = range(10)
VOLTS = (ADC2_VOLTS, ADC3_VOLTS)
data_sheets = ["Messwerte"] + ["Messwerte %d" % (i + 1) for i in range(1, (len(rows) - 1) // per_sheet + 1)]

# --- openpyxl: the cells' types, formats and values ---
book = openpyxl.load_workbook(xlsx_path)
if book.sheetnames != data_sheets + ["Diagramm", "Angaben"]:
    problem("sheets %s" % book.sheetnames)


def shown(column, cell):
    """The cell's value as the CSV writes it; checks its type and format on the way."""
    v = cell.value
    if v is None:
        return ""
    fmt = cell.number_format
    if column == WHEN:
        if not isinstance(v, datetime.datetime) or fmt != "dd.mm.yyyy hh:mm:ss.000":
            problem("%s: the time %r in format %r" % (cell.coordinate, v, fmt))
            return None
        ms = round(v.microsecond / 1000)
        if abs(v.microsecond - 1000 * ms) > 5:
            problem("%s: %r is not a whole millisecond" % (cell.coordinate, v))
        v = v.replace(microsecond=0) + datetime.timedelta(milliseconds=ms)
        return v.strftime("%d.%m.%Y %H:%M:%S,") + "%03d" % (v.microsecond // 1000)
    if column == ANSWER:
        if cell.data_type != "s":
            problem("%s: the answer %r is no text" % (cell.coordinate, v))
        return v
    if cell.data_type != "n" or isinstance(v, bool):
        problem("%s: %r is no number" % (cell.coordinate, v))
        return None
    if column == SECONDS:
        if fmt != "0.000":
            problem("%s: seconds in format %r" % (cell.coordinate, fmt))
        return ("%.3f" % v).replace(".", ",")
    if column in VOLTS:
        if fmt != "0.00" or round(v, 2) != v:
            problem("%s: the voltage %r in format %r, not as shown" % (cell.coordinate, v, fmt))
        return ("%.2f" % v).replace(".", ",")
    if v != int(v) or fmt != "General":
        problem("%s: %r (format %r) is no whole number" % (cell.coordinate, v, fmt))
    return str(int(v))


for s, name in enumerate(data_sheets):
    sheet = book[name]
    if sheet.freeze_panes != "A2":
        problem("%s: frozen at %s, not below the header" % (name, sheet.freeze_panes))
    first = [c for c in next(sheet.iter_rows(max_row=1))]
    if [c.value for c in first] != header:
        problem("%s: header %s" % (name, [c.value for c in first]))
    for c in first:
        if not c.font.b:
            problem("%s: %s is not bold" % (name, c.coordinate))
        letter = c.column_letter
        width = sheet.column_dimensions[letter].width
        longest = max(len(r[c.column - 1]) for r in rows[s * per_sheet:(s + 1) * per_sheet] + [header])
        if width < longest:
            problem("%s: column %s is %s wide for %d characters" % (name, letter, width, longest))
    expected = rows[s * per_sheet:(s + 1) * per_sheet]
    got = [[shown(i, c) for i, c in enumerate(r)] for r in sheet.iter_rows(min_row=2, max_col=10)]
    if len(got) != len(expected):
        problem("%s: %d rows, not %d" % (name, len(got), len(expected)))
    for n, (g, e) in enumerate(zip(got, expected)):
        if g != e:
            problem("%s row %d: %s, not %s" % (name, n + 2, g, e))

# The facts: start and end, where it was measured, each sensitivity with its time.
facts = [[c.value for c in r] for r in book["Angaben"].iter_rows(max_col=3)]
labels = {r[0]: r[1] for r in facts if r[0]}
for label, want in (("PC", args.pc), ("Schnittstelle", args.port), ("Zeilen", len(rows))):
    if labels.get(label) != want:
        problem("facts: %s is %r, not %r" % (label, labels.get(label), want))
if not str(labels.get("Programm", "")).startswith("tiny13-panel "):
    problem("facts: no program version")
for label, row in (("Beginn", rows[0]), ("Ende", rows[-1])):
    cell = next(c for r in book["Angaben"].iter_rows(max_col=2) for c in r[1:] if r[0].value == label)
    if shown(WHEN, cell) != row[WHEN]:
        problem("facts: %s is %r, not %s" % (label, cell.value, row[WHEN]))
if len(data_sheets) > 1 and "das Diagramm zeigt nur das erste" not in str(labels.get("Blätter der Messwerte")):
    problem("facts: the sheets of a long session are not named: %s" % labels)
changes = [(r[WHEN], r[SECONDS], r[SENSITIVITY]) for i, r in enumerate(rows)
           if i == 0 or r[SENSITIVITY] != rows[i - 1][SENSITIVITY]]
at = next(i for i, r in enumerate(facts) if r == [header[WHEN], header[SECONDS], header[SENSITIVITY]])
listed = [tuple(shown(k, c) for k, c in zip((WHEN, SECONDS, SENSITIVITY), r))
          for r in book["Angaben"].iter_rows(min_row=at + 2, max_col=3) if r[0].value is not None]
if listed != changes:
    problem("facts: the sensitivities %s, not %s" % (listed[:5], changes[:5]))

# The chart: ADC2, ADC3 as shown and the PWM (on its second axis) over the first sheet's seconds.
charts = book["Diagramm"]._charts
if len(charts) != 1:
    problem("%d charts on Diagramm" % len(charts))
else:
    chart = charts[0]
    last = min(len(rows), per_sheet) + 1
    want = [("Messwerte!$B$2:$B$%d" % last, "Messwerte!$%s$2:$%s$%d" % (col, col, last), "Messwerte!$%s$1" % col)
            for col in "DGI"]
    plots = getattr(chart, "_charts", [chart])
    series = [(s.xVal.numRef.f, s.yVal.numRef.f, s.tx.strRef.f) for p in plots for s in p.series]
    if series != want:
        problem("chart series %s, not %s" % (series, want))
    axes = [([s.yVal.numRef.f[-8:] for s in p.series], p.y_axis.crosses) for p in plots]
    if len(plots) != 2 or plots[1].y_axis.crosses != "max" or [s.tx.strRef.f for s in plots[1].series] != [
            "Messwerte!$I$1"]:
        problem("the PWM is not alone on a second axis: %s" % axes)
    title = "".join(r.t for p in chart.title.tx.rich.p for r in (p.r or []))
    day, start = rows[0][WHEN][:10], rows[0][WHEN][11:19]
    last_day, end = rows[-1][WHEN][:10], rows[-1][WHEN][11:19]
    span = ("%s, %s bis %s" % (day, start, end) if day == last_day
            else "%s %s bis %s %s" % (day, start, last_day, end))
    if not title.startswith("Tiny13 – " + span):
        problem("chart title %r" % title)

if not args.calc:
    report()

# --- LibreOffice: every sheet back to CSV, in German, the cells as shown ---
calc_folder, fods_path = args.calc
stem = os.path.splitext(os.path.basename(xlsx_path))[0]
calc_rows = []
for name in data_sheets:
    with open(os.path.join(calc_folder, "%s-%s.csv" % (stem, name)), encoding="utf-8", newline="") as f:
        sheet = list(csv.reader(f, delimiter=";"))
    if sheet[0] != header:
        problem("LibreOffice: %s's header %s" % (name, sheet[0]))
    calc_rows += sheet[1:]
if len(calc_rows) != len(rows):
    problem("LibreOffice: %d rows, not %d" % (len(calc_rows), len(rows)))
for n, (g, e) in enumerate(zip(calc_rows, rows)):
    if g != e:
        problem("LibreOffice row %d: %s, not %s" % (n + 2, g, e))

# A native chart there: the series with their cells, the PWM's on the second y axis.
with open(fods_path, encoding="utf-8") as f:
    ods = f.read()
found = re.findall(r'<chart:series chart:attached-axis="([^"]+)"[^>]*chart:values-cell-range-address="([^"]+)"', ods)
last = min(len(rows), per_sheet) + 1
want = [("primary-y", "Messwerte.%s2:Messwerte.%s%d" % (c, c, last)) for c in "DG"] + [
    ("secondary-y", "Messwerte.I2:Messwerte.I%d" % last)]
if found != want:
    problem("LibreOffice's chart: %s, not %s" % (found, want))
report()
