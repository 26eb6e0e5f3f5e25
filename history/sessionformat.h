// SPDX-License-Identifier: MIT
#pragma once

// What a saved session becomes: the CSV, or another kind of file. The saving's worker calls it
// in order, begin(), write() for each chunk of ticks, end(), all on its own thread; each returns
// why it failed, in German, or an empty text. The file is committed after end() and dropped
// when the save is cancelled or fails, the format with it.

#include "historystore.h"

#include <QIODevice>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

class SessionFormat {
public:
    virtual ~SessionFormat() = default;
    // `ticks` rows will come, their seconds counted from `originMs` on the session's clock.
    virtual QString begin(QIODevice &file, std::size_t ticks, std::int64_t originMs) = 0;
    virtual QString write(QIODevice &file, std::span<const HistoryTick> chunk) = 0;
    virtual QString end(QIODevice &file) = 0;
};
