# SPDX-License-Identifier: MIT
# Checks a recording with notes as LibreOffice converted it (flat ODS) and as pandas reads it.
# Usage: csv_clients.py CSV NOTES_TSV FODS
import sys
import xml.etree.ElementTree as ET

import pandas

csv_path, notes_path, fods_path = sys.argv[1:4]
problems = []
with open(notes_path, encoding="utf-8") as f:
    notes = {int(row): text for row, text in (line.rstrip("\n").split("\t", 1) for line in f)}
with open(csv_path, encoding="utf-8-sig", newline="") as f:
    lines = f.read().split("\r\n")
rows = len([line for line in lines[1:] if line])

# --- pandas, with the README's line ---
data = pandas.read_csv(csv_path, sep=";", decimal=",", encoding="utf-8-sig")
if list(data.columns)[-1] != "Notiz" or len(data.columns) != 11:
    problems.append("pandas: columns %s" % list(data.columns))
if len(data) != rows:
    problems.append("pandas: %d rows of %d" % (len(data), rows))
for column in ("Sekunden", "ADC2 (V)", "ADC3 angezeigt (V)"):
    if data[column].dtype.kind != "f":
        problems.append("pandas: %s is %s, no number" % (column, data[column].dtype))
for i, value in enumerate(data["Notiz"], start=1):
    want = notes.get(i)
    got = None if pandas.isna(value) else value
    if got != want:
        problems.append("pandas: row %d's note %r, not %r" % (i, got, want))

# --- LibreOffice ---
ns = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def cells(row):
    out = []
    for cell in row.findall("table:table-cell", ns):
        repeat = int(cell.get("{%s}number-columns-repeated" % ns["table"], "1"))
        kind = cell.get("{%s}value-type" % ns["office"])
        formula = cell.get("{%s}formula" % ns["table"])
        text = "\n".join("".join(p.itertext()) for p in cell.findall("text:p", ns))
        out += [(kind, cell.get("{%s}value" % ns["office"]), formula, text)] * min(repeat, 20)
    return out


table = ET.parse(fods_path).getroot().find(".//table:table", ns)
sheet = []
for row in table.findall("table:table-row", ns):
    repeat = int(row.get("{%s}number-rows-repeated" % ns["table"], "1"))
    content = cells(row)
    if any(kind for kind, _, _, _ in content):
        sheet += [content] * repeat
header = [text for _, _, _, text in sheet[0]]
if header[:11] != [str(c) for c in data.columns] or header[10] != "Notiz":
    problems.append("LibreOffice: header %s" % header)
if len(sheet) - 1 != rows:
    problems.append("LibreOffice: %d rows of %d" % (len(sheet) - 1, rows))
for i, row in enumerate(sheet[1:], start=1):
    row = (row + [(None, None, None, "")] * 11)[:11]
    if any(formula for _, _, formula, _ in row):
        problems.append("LibreOffice: row %d has a formula: %s" % (i, row))
    kind, _, _, text = row[10]
    want = notes.get(i)
    if (want is None and (kind or text)) or (want is not None and (kind != "string" or text != want)):
        problems.append("LibreOffice: row %d's note %s %r, not %r" % (i, kind, text, want))
    volts = row[3]
    if volts[3] and (volts[0] != "float" or abs(float(volts[1]) - data["ADC2 (V)"][i - 1]) > 1e-9):
        problems.append("LibreOffice: row %d's ADC2 %s is no number" % (i, volts))
    if row[9][0] != "string":
        problems.append("LibreOffice: row %d's answer %s" % (i, row[9]))

for p in problems[:20]:
    print("FAIL:", p, file=sys.stderr)
if not problems:
    print("%d rows, %d notes" % (rows, len(notes)))
sys.exit(1 if problems else 0)
