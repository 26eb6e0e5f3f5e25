// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"
#include "recordingtarget.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Runs a Recording on a thread of its own, so that a disk that stalls (a USB stick, a busy
// disk taking a second to sync, a network share or a pipe that never answers again) never
// holds up a tick, nor the start or the end of a recording: every step (the open, the lock, the
// emptying, the column line, each row, the sync, the close) is its writer's. Rows go in the
// order of append(), those of a file not open yet waiting in the queue; a failure comes back
// once, as notStarted() or failed(), on the caller's thread. Each recording has its own writer:
// one that waits for its disk finishes alone after stop(), while the next recording goes on
// elsewhere.
class BackgroundRecording : public QObject {
    Q_OBJECT
public:
    // About five hours of ticks: what a disk that does not answer may keep waiting in memory.
    static constexpr std::size_t kQueueLimit = 16384;
    // A file not open after this long is said to wait for its disk.
    static constexpr std::chrono::seconds kOpenPatience{3};

    explicit BackgroundRecording(QObject *parent = nullptr, std::size_t queueLimit = kQueueLimit);
    ~BackgroundRecording() override; // ends a recording; its writer finishes alone

    // Starts a recording into `path` at once; its writer creates the file and its column
    // names. A file that cannot be made comes back as notStarted().
    void start(const QString &path, std::int64_t originMs);
    // Queues one row. A full queue ends the recording, with failed().
    void append(const HistoryTick &tick);
    // Ends the recording at once; the rows queued before are still written, by its writer,
    // when the disk takes them.
    void stop();

    // Rows of a recording that could not be written in time.
    struct Unwritten {
        QString path;
        std::size_t rows = 0;
    };
    // Ends the recording and waits up to `wait` for every writer to finish; what is left then.
    std::vector<Unwritten> finish(std::chrono::milliseconds wait);

    bool active() const { return m_writer != nullptr; }
    QString path() const { return m_path; }
    // The running recording's file is open, its column names written.
    bool opened() const;
    // The running recording's file has not opened within kOpenPatience.
    bool waitsForDisk() const { return active() && m_overdue && !opened(); }
    // Is `path` the file being recorded now, under whatever name?
    bool writesTo(const QString &path) const;
    // The rows of the recording started last that are on the disk.
    std::int64_t rowsWritten() const;
    // The recording started last has ended and its writer is done: each row of it is on the
    // disk, or given up.
    bool lastDone() const;

signals:
    // The file could not be made; `reason` is German. The recording has ended.
    void notStarted(const QString &reason);
    // The recording ended because its file could not be written; `reason` is German.
    void failed(const QString &reason);
    // The file is open, or it has not opened within kOpenPatience: opened() and waitsForDisk()
    // tell which.
    void diskStateChanged();
    // One more row is on the disk (rowsWritten() says how many).
    void rowWritten();

private:
    struct Writer;
    static void run(std::shared_ptr<Writer> writer);
    static void post(Writer &writer,
                     void (BackgroundRecording::*what)(const Writer *, const QString &),
                     const QString &reason);
    // What a writer posts back, dropped once its recording has ended.
    void writerWrote(const Writer *writer, const QString &);
    void writerOpened(const Writer *writer, const QString &);
    void writerNotStarted(const Writer *writer, const QString &reason);
    void writerFailed(const Writer *writer, const QString &reason);

    std::shared_ptr<Writer> m_writer;               // the running recording's
    std::shared_ptr<Writer> m_last;                 // the one started last, for rowsWritten()
    std::vector<std::shared_ptr<Writer>> m_retired; // ended, perhaps still writing
    QString m_path;
    QTimer m_patience; // from the start to kOpenPatience
    bool m_overdue = false;
    std::size_t m_queueLimit = kQueueLimit;
};
