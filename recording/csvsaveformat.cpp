// SPDX-License-Identifier: MIT
#include "csvsaveformat.h"

#include "historycsv.h"

// Saves a session by passing its ticks in order through one CsvRowFormat, whose remembered day
// then serves the rows that follow.
CsvSaveFormat::CsvSaveFormat(std::int64_t originMs) : m_rows(originMs) {}

QByteArray CsvSaveFormat::begin() {
    return historycsv::fileStart();
}

void CsvSaveFormat::appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) {
    for (std::size_t i = 0; i < count; ++i)
        m_rows.append(ticks[i], out);
}
