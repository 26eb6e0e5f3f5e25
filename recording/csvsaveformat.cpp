// SPDX-License-Identifier: MIT
#include "csvsaveformat.h"

#include "historycsv.h"

CsvSaveFormat::CsvSaveFormat(const SaveSession &session)
    : m_rows(session.originMs), m_notes(session.notes), m_rowsLeft(session.rows) {}

QByteArray CsvSaveFormat::begin() {
    return historycsv::fileStart();
}

void CsvSaveFormat::appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) {
    for (std::size_t i = 0; i < count; ++i) {
        QString note = m_notes.take(ticks[i].sessionMs);
        // A note after the last tick (set just before the save) goes with the last row.
        if (m_rowsLeft > 0 && --m_rowsLeft == 0 && m_notes.pending())
            note = note.isEmpty() ? m_notes.takeAll()
                                  : NoteList::cleaned(note + RowNotes::kJoin + m_notes.takeAll());
        m_rows.append(ticks[i], out, note);
    }
}
