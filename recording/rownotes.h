// SPDX-License-Identifier: MIT
#pragma once

// Which row of a file carries which note: a note goes into the row of the first tick at or
// after its moment, one note a row, so a note set between two ticks shows with the later one.
// Notes that meet in one row (two set within a tick) go into the rows after it, in their order.
// The same for a recording, whose notes come while it runs, and for a saved session.

#include "notelist.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

class RowNotes {
public:
    RowNotes() = default;
    // Notes in the order of their times.
    explicit RowNotes(const std::vector<Note> &notes);

    // A note set after those given before.
    void add(Note note);
    // The note for the row of a tick at `sessionMs`; empty when none is due.
    QString take(std::int64_t sessionMs);
    // Every note not taken yet, in one text (for the last row of a saved session: a note set
    // after its last tick is not left out). Empty when none is left.
    QString takeAll();
    // A saved session's row: take(), and for its last row every note left too.
    QString takeForSaved(std::int64_t sessionMs, bool lastRow);
    bool pending() const { return !m_notes.empty(); }

    // Between two notes in one text.
    static const QString kJoin;

private:
    std::deque<Note> m_notes;
};
