// SPDX-License-Identifier: MIT
#pragma once

// What "Daten speichern…" writes, one implementation for each kind of file: the bytes before
// the rows, the rows a chunk at a time, and the bytes after them. HistorySaving makes one on
// its worker thread, told of the session it saves, and uses it there alone; the file, its disk
// and its commit are HistorySaving's.

#include "historystore.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

// The session a format saves, beside its ticks.
struct SaveSession {
    std::int64_t originMs = 0; // the first tick's session time: the seconds count from it
    std::size_t rows = 0;      // the ticks that come, in chunks
    std::vector<Note> notes;   // the session's notes, in the order of their times
};

class SaveFormat {
public:
    virtual ~SaveFormat() = default;
    virtual QByteArray begin() = 0;
    virtual void appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) = 0;
    virtual QByteArray end() = 0;
};
