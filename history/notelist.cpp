// SPDX-License-Identifier: MIT
#include "notelist.h"

#include <algorithm>

// Keeps the notes sorted by time, so that lowerBound() can search them by halving. add() passes
// each text through cleaned() first and drops the note if nothing is left of it.
QString NoteList::cleaned(const QString &text) {
    QString line = text;
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    // Runs after the loop, as simplified() merges only white space: "a", a bell character and a
    // line break, then "b" become "a b".
    line = line.simplified();
    if (line.size() > kLongest) {
        // Not between the two halves of a character outside the BMP.
        qsizetype cut = kLongest;
        // With a high surrogate at index 119 the cut moves from 120 to 119, and the whole pair
        // goes.
        if (line[cut - 1].isHighSurrogate())
            --cut;
        line = line.left(cut).trimmed();
    }
    return line;
}

bool NoteList::add(Note note) {
    note.text = cleaned(note.text);
    if (note.text.isEmpty())
        return false;
    // upper_bound lands behind notes of the same time: a new note at 5 among 5 and 9 goes between
    // them.
    const auto at =
        std::upper_bound(m_notes.begin(), m_notes.end(), note.sessionMs,
                         [](std::int64_t ms, const Note &n) { return ms < n.sessionMs; });
    m_notes.insert(at, std::move(note));
    return true;
}

std::size_t NoteList::lowerBound(std::int64_t sessionMs) const {
    const auto it =
        std::lower_bound(m_notes.begin(), m_notes.end(), sessionMs,
                         [](const Note &n, std::int64_t ms) { return n.sessionMs < ms; });
    return std::size_t(it - m_notes.begin());
}
