// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"
#include "recording.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

// Runs a Recording on a thread of its own, so that a disk that stalls (a USB stick, a busy
// disk taking a second to sync) never holds up a tick. Rows go in the order of append(); a
// failure comes back once, as failed(), on the caller's thread.
class BackgroundRecording : public QObject {
    Q_OBJECT
public:
    explicit BackgroundRecording(QObject *parent = nullptr);
    ~BackgroundRecording() override; // ends a recording, writes what is queued

    // Creates the file and its column names; waits for that. False with `error` set on failure.
    bool start(const QString &path, std::int64_t originMs, QString *error);
    // Queues one row.
    void append(const HistoryTick &tick);
    // Ends the recording once the rows queued before are written; waits for that.
    void stop();

    bool active() const { return m_active; }
    QString path() const { return m_path; }
    // The rows of the recording started last that are on the disk.
    std::int64_t rowsWritten() const { return m_rowsWritten.load(); }

signals:
    // The recording ended because its file could not be written; `reason` is German.
    void failed(const QString &reason);
    // One more row is on the disk (rowsWritten() says how many).
    void rowWritten();

private:
    void failedIn(unsigned generation, const QString &reason);

    QThread m_thread;
    QObject *m_worker = nullptr; // lives on m_thread
    Recording m_recording;       // used on m_thread only
    QString m_path;
    unsigned m_generation = 0; // which start a failure belongs to
    bool m_active = false;
    std::atomic<std::int64_t> m_rowsWritten = 0; // counted on m_thread
};
