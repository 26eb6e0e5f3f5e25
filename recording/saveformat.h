// SPDX-License-Identifier: MIT
#pragma once

// What "Daten speichern…" writes, one implementation for each kind of file: the bytes before
// the rows, the rows a chunk at a time, and the bytes after them. HistorySaving makes one on
// its worker thread, with the first tick's session time as the origin of the seconds and the
// number of ticks that will come, and uses it there alone; the file, its disk and its commit
// are HistorySaving's.

#include "historystore.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <functional>

class SaveFormat {
public:
    virtual ~SaveFormat() = default;
    virtual QByteArray begin() = 0;
    virtual void appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) = 0;
    // The bytes after the rows, asked for again until it gives none: a large end (a workbook's
    // package) comes a piece at a time. `progress` hears how much of the end is done, from 0
    // to 1, on this thread or on one of the format's own while end() runs.
    using Progress = std::function<void(double done)>;
    virtual QByteArray end(const Progress &progress) = 0;

    // Why the format cannot go on (a workbook whose temporary folder is full), in German; empty
    // while it can. Asked after every step; the file is then dropped.
    virtual QString error() const { return {}; }
    // The end's share of the save's work, from 0 (a CSV's end is nothing) to below 1 (a
    // workbook packs its sheets there): the part of the progress it takes.
    virtual double endShare() const { return 0; }
};
