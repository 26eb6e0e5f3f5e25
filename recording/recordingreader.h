// SPDX-License-Identifier: MIT
#pragma once

// A recording's CSV file read back into a history: what the panel wrote, line by line, also a
// file whose end was cut off by a crash or a full disk (the rows before it are whole).

#include "historystore.h"

#include <QString>
#include <QTimeZone>

#include <atomic>

struct RecordingFile {
    HistoryStore store; // the rows; their seconds are the session's clock
    // The file ended inside a row (or in zero bytes, as a file system leaves a file's end
    // after a power cut): that row is left out.
    bool cutShort = false;
    // Empty when the file was read; otherwise German, naming the file and the line that does
    // not fit, and `store` is empty.
    QString error;
    bool cancelled = false; // cancel was set: `store` is empty, `error` too
};

// A read watched and stopped from another thread: how far it is, and the wish to stop.
struct RecordingReadControl {
    std::atomic<qint64> bytesRead{0};
    std::atomic<qint64> bytesTotal{0}; // the file's size when it was opened
    std::atomic<bool> cancel{false};
};

// Reads the file at `path` (never writing it), its times as local times in `zone`: only a
// regular file, and of it only the bytes it held when it was opened.
RecordingFile readRecordingFile(const QString &path,
                                const QTimeZone &zone = QTimeZone::systemTimeZone());
RecordingFile readRecordingFile(const QString &path, const QTimeZone &zone,
                                RecordingReadControl &control);
