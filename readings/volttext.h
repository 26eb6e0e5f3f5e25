// SPDX-License-Identifier: MIT
#pragma once

// A voltage as the readouts write it, for the window and for every file that shows the same.

#include <QLocale>
#include <QString>

// " 2.50 V   ": a blank, the voltage with two decimals in the locale's decimal separator and
// no grouping, then " V" and three blanks.
QString volttext(double volts, const QLocale &locale = QLocale());
// The number of volttext alone: "2.50" with the given decimal mark.
QString voltnumber(double volts, const QString &decimalPoint);
// The same number with '.' as its decimal mark, written at `at` (room for 32 characters),
// without a string: for files of millions of rows (|volts| below 1e25). Returns its end.
char *voltdigits(char *at, double volts);
// The number voltdigits writes, as a double: a voltage as the readouts show it, for a file
// that stores it as a number.
double shownvolts(double volts);
