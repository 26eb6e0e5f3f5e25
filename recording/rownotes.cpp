// SPDX-License-Identifier: MIT
#include "rownotes.h"

#include <QStringList>

// Hands out notes from a queue in time order, so only its front is compared with a tick. With
// notes at 1200 and 1300, ticks at 1000, 2000 and 3000 get nothing, the first and the second.
const QString RowNotes::kJoin = QStringLiteral(" / ");

RowNotes::RowNotes(const std::vector<Note> &notes) : m_notes(notes.begin(), notes.end()) {}

void RowNotes::add(Note note) {
    m_notes.push_back(std::move(note));
}

QString RowNotes::take(std::int64_t sessionMs) {
    if (m_notes.empty() || m_notes.front().sessionMs > sessionMs)
        return QString();
    QString text = std::move(m_notes.front().text);
    m_notes.pop_front();
    return text;
}

QString RowNotes::takeAll() {
    QStringList texts;
    for (Note &note : m_notes)
        texts << std::move(note.text);
    m_notes.clear();
    // Within the length of a note, so the row stays a line of a recording.
    return NoteList::cleaned(texts.join(kJoin));
}

QString RowNotes::takeForSaved(std::int64_t sessionMs, bool lastRow) {
    const QString note = take(sessionMs);
    if (!lastRow || !pending())
        return note;
    // Cleaned again, as the row's own note lengthens what takeAll() had already fitted.
    return note.isEmpty() ? takeAll() : NoteList::cleaned(note + kJoin + takeAll());
}
