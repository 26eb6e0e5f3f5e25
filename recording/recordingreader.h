// SPDX-License-Identifier: MIT
#pragma once

// A recording's CSV file read back into a history: what the panel wrote, line by line, also a
// file whose end was cut off by a crash or a full disk (the rows before it are whole).

#include "historystore.h"

#include <QString>
#include <QTimeZone>

struct RecordingFile {
    HistoryStore store; // the rows; their seconds are the session's clock
    // The file ended inside a row (or in zero bytes, as a file system leaves a file's end
    // after a power cut): that row is left out.
    bool cutShort = false;
    // Empty when the file was read; otherwise German, naming the file and the line that does
    // not fit, and `store` is empty.
    QString error;
};

// Reads the file at `path` (never writing it), its times as local times in `zone`.
RecordingFile readRecordingFile(const QString &path,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());
