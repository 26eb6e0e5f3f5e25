// SPDX-License-Identifier: MIT
#pragma once

// The history as a CSV file that German Excel and LibreOffice open with a double-click:
// UTF-8 with a byte order mark (else Excel reads the umlauts as Windows-1252), ';' between
// fields (the list separator of German Windows, which Excel splits at), the decimal comma (so
// both read "2,50" as a number), and every field with a comma quoted (so a LibreOffice import
// set to split at commas too still keeps it in one cell). Lines end in CR LF. The same bytes in
// every locale: pandas.read_csv(path, sep=";", decimal=",", encoding="utf-8-sig") reads it.

#include "historystore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <cstdint>
#include <optional>

namespace historycsv {

// The columns, in their order.
enum Column {
    kWhen,
    kSeconds,
    kAdc2Counts,
    kAdc2Volts,
    kAdc3Counts,
    kSensitivity,
    kAdc3Volts,
    kFreq,
    kPwm,
    kAnswer,
    kColumns
};

// What a column holds: the CSV writes each kind as its text, a workbook as a typed cell.
enum class Kind { When, Seconds, Whole, Volts, Text };
Kind kindOf(Column column);

// A row's values as a workbook's cells take them (the date and time left to its writer): each
// numeric column's number, empty where its reading did not arrive (or no PWM was sent yet),
// the voltages as the panel shows them (volttext's two decimals); each text column's text.
struct Fields {
    std::array<std::optional<double>, kColumns> numbers;
    std::array<QString, kColumns> texts;
};
// Seconds counted from `originMs` on the session's clock, as row() counts them.
Fields fields(const HistoryTick &tick, std::int64_t originMs);

// The byte order mark and the line of column names.
QByteArray fileStart();
// One tick; seconds are counted from `originMs` on the session's clock, the date and time are
// the tick's system clock in `zone`. Readings that did not arrive are empty fields.
QByteArray row(const HistoryTick &tick, std::int64_t originMs,
               const QTimeZone &zone = QTimeZone::systemTimeZone());

// The column names, in their order.
const QStringList &columnNames();

// The line of column names as fileStart() writes it, without the byte order mark and line end.
QString columnLine();

// A row read back. `misfit` is empty when the line is exactly what row() writes for `tick`
// (whose session time is then the row's seconds, from 0); otherwise it says in German where the
// line departs from that, naming the column.
struct ReadRow {
    HistoryTick tick;
    QString misfit;
};
// Reads one line without its line end, the date and time as local times in `zone`.
ReadRow readRow(QStringView line, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace historycsv
