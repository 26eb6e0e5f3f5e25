// SPDX-License-Identifier: MIT
#pragma once

// The session as CSV, in a recording's format (historycsv), in the system's time zone, its
// notes in the rows a recording would have put them into.

#include "csvrowformat.h"
#include "rownotes.h"
#include "saveformat.h"

class CsvSaveFormat : public SaveFormat {
public:
    // `ticks`: the rows that will come, the last of which takes a note set after its tick.
    CsvSaveFormat(std::int64_t originMs, std::size_t ticks);

    QByteArray begin() override;
    void appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) override;
    void takeNotes(std::vector<Note> notes) override { m_notes = RowNotes(notes); }
    QByteArray end(const Progress &) override { return {}; }

private:
    CsvRowFormat m_rows;
    RowNotes m_notes;
    std::size_t m_rowsLeft = 0;
};
