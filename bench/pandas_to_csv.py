# SPDX-License-Identifier: MIT
# The baseline beside "Daten speichern…": pandas' DataFrame.to_csv of the same rows. Reads the
# panel's CSV (not timed), then times writing it again in the same dialect (";", decimal
# comma, UTF-8 with a byte order mark, CR LF). Prints the seconds to_csv took.
# Usage: python3 pandas_to_csv.py SAVED.csv OUT.csv
import sys
import time

import pandas

data = pandas.read_csv(sys.argv[1], sep=";", decimal=",", encoding="utf-8-sig")
start = time.perf_counter()
data.to_csv(sys.argv[2], sep=";", decimal=",", encoding="utf-8-sig", index=False,
            lineterminator="\r\n", float_format="%.2f")
print(f"{time.perf_counter() - start:.3f}")
