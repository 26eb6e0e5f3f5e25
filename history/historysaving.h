// SPDX-License-Identifier: MIT
#pragma once

// "Daten speichern…" without holding up the window: the session's ticks as a file, the
// recording's CSV unless another format is given, written on a thread of its own, a few thousand
// rows at a time, under its name only once it is whole.

#include "historystore.h"
#include "sessionformat.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class HistorySaving : public QObject {
    Q_OBJECT
public:
    // Saves the ticks `store` holds when start() is called (seconds from the first of them) in
    // `format` (the CSV when none), which the saving's thread then owns.
    HistorySaving(const HistoryStore &store, const QString &path,
                  std::unique_ptr<SessionFormat> format = nullptr, QObject *parent = nullptr);
    ~HistorySaving() override; // cancels a save still running

    void start();
    // No file is left under the name; the one there before, if any, stays as it was. finished()
    // follows once the worker has dropped what it wrote.
    void cancel();
    std::size_t total() const { return m_total; }

signals:
    void progressed(std::size_t done, std::size_t total);
    // `error` is empty when the save was cancelled.
    void finished(bool saved, const QString &error);

private:
    struct Output;
    void sendChunk();
    void chunkWritten(std::size_t rows, const QString &error);
    void end(bool saved, const QString &error);
    void discard(const QString &error);

    const HistoryStore &m_store;
    QString m_path;
    QThread m_thread;
    QObject *m_worker = nullptr;      // lives on m_thread
    std::shared_ptr<Output> m_output; // used on m_thread only
    std::int64_t m_originMs = 0;
    std::size_t m_total = 0;
    std::size_t m_sent = 0;
    std::size_t m_written = 0;
    int m_inFlight = 0;
    bool m_ended = false;
    bool m_discarding = false; // cancelled or failed: the file is being dropped
};
