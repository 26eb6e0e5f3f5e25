// SPDX-License-Identifier: MIT
#pragma once

#include "csvrowformat.h"
#include "historystore.h"
#include "recordingtarget.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>

// A recording of the ticks into a CSV file: one row for each tick, each written through to the
// disk at once, so a crash or a power cut loses at most the row being written. Every row in the
// file is whole: a row the disk takes only in part is cut off again. No second recording
// writes the same file. When the file cannot be written, or its name no longer leads to it,
// the recording ends and error() says why, in German; the rows before stay.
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
    // The file being recorded, to tell it under another name; none when that is unknown.
    std::optional<recordingtarget::Identity> identity() const;

private:
    bool write(const QByteArray &bytes);
    bool nameStillLeadsHere();
    void fail(const QString &reason);

    QFile m_file;
    std::optional<CsvRowFormat> m_rows; // the system's time zone as it was at the start
    QString m_path;
    QString m_watched; // m_path with its links resolved at the start
    QString m_error;
    recordingtarget::Identity m_identity;
    bool m_knowsIdentity = false;
    qint64 m_size = 0; // the whole rows on the disk
};
