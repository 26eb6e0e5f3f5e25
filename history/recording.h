// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"

#include <QFile>
#include <QString>

#include <cstdint>

// A recording of the ticks into a CSV file: one row for each tick, each written through to the
// disk at once, so a crash or a power cut loses at most the row being written. When the file
// cannot be written the recording ends and error() says why, in German; the rows before stay.
class Recording {
public:
    // Creates (or empties) the file and writes its column names; seconds count from `originMs`
    // on the session's clock. False, with error() set, when that fails.
    bool start(const QString &path, std::int64_t originMs);
    // Appends one row. False, with the recording ended and error() set, when it failed.
    bool append(const HistoryTick &tick);
    void stop();

    bool active() const { return m_file.isOpen(); }
    QString path() const { return m_path; }
    QString error() const { return m_error; }

private:
    bool write(const QByteArray &bytes);
    void fail(const QString &reason);

    QFile m_file;
    QString m_path;
    QString m_error;
    std::int64_t m_originMs = 0;
};
