// SPDX-License-Identifier: MIT
#pragma once

// "Daten speichern…" without holding up the window: the session's ticks written on a worker
// thread of their own, a few thousand rows at a time, in a SaveFormat (CSV unless told
// otherwise: a workbook), into a SaveTarget (a temporary file renamed over the name once it is
// whole on the disk). The window thread never waits for the disk: a cancel returns at once, and a
// worker that waits for a stalled disk finishes alone, removing its temporary file when the
// disk answers.

#include "historystore.h"
#include "saveformat.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HistorySaving : public QObject {
    Q_OBJECT
public:
    // Makes the format on the worker, given the origin of its seconds and the ticks to come.
    using FormatMaker =
        std::function<std::unique_ptr<SaveFormat>(std::int64_t originMs, std::size_t ticks)>;

    // Saves the ticks `store` holds when start() is called (seconds from the first of them).
    HistorySaving(const HistoryStore &store, const QString &path, QObject *parent = nullptr,
                  FormatMaker makeFormat = {});
    ~HistorySaving() override; // cancels a save still running; never waits for it

    // The seconds counted from `originMs` on the session's clock instead (a recording read
    // back: from 0, as its file counts them). Before start().
    void setOriginMs(std::int64_t originMs) { m_origin = originMs; }
    void start();
    // At once: finished(false, "") follows before it returns. The file there before, if any,
    // stays as it was; the worker drops what it wrote once the disk lets it. Only a save whose
    // new file is whole and already being renamed over the name can no longer be cancelled: it
    // finishes as saved.
    void cancel();
    std::size_t total() const { return m_total; }

    // A save that had not ended when the program closed.
    struct Unfinished {
        QString path;
        QString temporary;       // left on the disk, which did not answer in time; else empty
        bool wasRunning = false; // cancelled by the close, not by the user before
    };
    // Cancels every save of this program that is still running, at once (on the thread they
    // were started on).
    static void cancelAll();
    // Cancels them and waits up to `wait` for their workers, also those cancelled before whose
    // disk still does not answer; what is left.
    static std::vector<Unfinished> finishAll(std::chrono::milliseconds wait);

signals:
    // In rows; a format's end that takes a while (a workbook's) counts as rows too, by its share.
    void progressed(std::size_t done, std::size_t total);
    // `error` is empty when the save was cancelled.
    void finished(bool saved, const QString &error);

private:
    struct Worker;
    static void run(std::shared_ptr<Worker> worker);
    void sendChunk();
    void chunkWritten(std::size_t rows);
    void endProgressed(double done);
    std::size_t endRows() const;
    void end(bool saved, const QString &error);

    const HistoryStore &m_store;
    QString m_path;
    FormatMaker m_makeFormat;
    std::shared_ptr<Worker> m_worker;
    std::optional<std::int64_t> m_origin;
    std::int64_t m_originMs = 0;
    std::size_t m_total = 0;
    std::size_t m_sent = 0;
    std::size_t m_written = 0;
    double m_endShare = 0; // the format's, once its worker has made it
    bool m_ended = false;
};
