// SPDX-License-Identifier: MIT
#include "csvsaveformat.h"

#include "historycsv.h"

CsvSaveFormat::CsvSaveFormat(std::int64_t originMs, std::size_t ticks)
    : m_rows(originMs), m_rowsLeft(ticks) {}

QByteArray CsvSaveFormat::begin() {
    return historycsv::fileStart();
}

void CsvSaveFormat::appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) {
    for (std::size_t i = 0; i < count; ++i) {
        // A note after the last tick (set just before the save) goes with the last row.
        const bool last = m_rowsLeft > 0 && --m_rowsLeft == 0;
        m_rows.append(ticks[i], out, m_notes.takeForSaved(ticks[i].sessionMs, last));
    }
}
