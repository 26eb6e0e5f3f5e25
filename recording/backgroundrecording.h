// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"
#include "recordingtarget.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Runs a Recording on a thread of its own, so that a disk that stalls (a USB stick, a busy
// disk taking a second to sync, one that never answers again) never holds up a tick, nor the
// end of a recording. Rows go in the order of append(); a failure comes back once, as
// failed(), on the caller's thread. Each recording has its own writer: one that waits for its
// disk finishes alone after stop(), while the next recording goes on elsewhere.
class BackgroundRecording : public QObject {
    Q_OBJECT
public:
    // About five hours of ticks: what a disk that does not answer may keep waiting in memory.
    static constexpr std::size_t kQueueLimit = 16384;

    explicit BackgroundRecording(QObject *parent = nullptr, std::size_t queueLimit = kQueueLimit);
    ~BackgroundRecording() override; // ends a recording; its writer finishes alone

    // Creates the file and its column names, on the caller's thread. False with `error` set
    // on failure.
    bool start(const QString &path, std::int64_t originMs, QString *error);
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
    // Is `path` the file being recorded now, under whatever name?
    bool writesTo(const QString &path) const;
    // The rows of the recording started last that are on the disk.
    std::int64_t rowsWritten() const;

signals:
    // The recording ended because its file could not be written; `reason` is German.
    void failed(const QString &reason);
    // One more row is on the disk (rowsWritten() says how many).
    void rowWritten();

private:
    struct Writer;
    static void run(std::shared_ptr<Writer> writer);
    void writerFailed(const Writer *writer, const QString &reason);

    std::shared_ptr<Writer> m_writer;               // the running recording's
    std::shared_ptr<Writer> m_last;                 // the one started last, for rowsWritten()
    std::vector<std::shared_ptr<Writer>> m_retired; // ended, perhaps still writing
    std::optional<recordingtarget::Identity> m_identity;
    QString m_path;
    std::size_t m_queueLimit = kQueueLimit;
};
