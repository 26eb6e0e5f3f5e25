// SPDX-License-Identifier: MIT
#pragma once

// The notes of a session ("Heizung an"): a few short texts beside the ticks, each at a moment of
// the session's clock. Kept apart from the ticks, which stay 24 bytes each.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

struct Note {
    std::int64_t sessionMs = 0; // the session's clock, as the ticks'
    QString text;
};

// In the order of their times; notes of the same moment in the order they were set.
class NoteList {
public:
    // The longest text a note keeps, in characters: a line in the chart, a cell in a table.
    static constexpr qsizetype kLongest = 120;

    // A text as a note keeps it: one line (line breaks, tabs and other control characters
    // become blanks), blanks run together and none at either end, cut at kLongest. Empty when
    // nothing is left to note.
    static QString cleaned(const QString &text);

    // Adds the note with its text cleaned; false, adding nothing, when that leaves it empty.
    bool add(Note note);
    const std::vector<Note> &all() const { return m_notes; }
    bool empty() const { return m_notes.empty(); }
    std::size_t size() const { return m_notes.size(); }
    // The first note at or after `sessionMs`; size() when there is none.
    std::size_t lowerBound(std::int64_t sessionMs) const;

private:
    std::vector<Note> m_notes;
};
