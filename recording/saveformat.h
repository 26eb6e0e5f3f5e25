// SPDX-License-Identifier: MIT
#pragma once

// What "Daten speichern…" writes, one implementation for each kind of file: the bytes before
// the rows, the rows a chunk at a time, and the bytes after them. HistorySaving makes one on
// its worker thread, with the first tick's session time as the origin of the seconds, and uses
// it there alone; the file, its disk and its commit are HistorySaving's.

#include "historystore.h"

#include <QByteArray>

#include <cstddef>

class SaveFormat {
public:
    virtual ~SaveFormat() = default;
    virtual QByteArray begin() = 0;
    virtual void appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) = 0;
    virtual QByteArray end() = 0;
};
