// SPDX-License-Identifier: MIT
#include "historysaving.h"

#include "csvformat.h"

#include <QMetaObject>
#include <QSaveFile>

#include <vector>

namespace {

// 8,192 rows: about 0.7 MB of text, a copy of the ticks that takes the window thread some
// microseconds.
constexpr std::size_t kChunkTicks = 8192;
// While the worker writes one chunk, the next waits: the disk never idles for the window.
constexpr int kChunksInFlight = 2;

} // namespace

// The file and its format, beside the thread that writes them.
struct HistorySaving::Output {
    std::unique_ptr<SessionFormat> format;
    std::unique_ptr<QSaveFile> file;
    QString error;
    // Set by the window thread: a cancel that comes while the last step runs (a workbook's
    // end takes seconds) still leaves no file.
    std::atomic<bool> cancelled = false;
};

HistorySaving::HistorySaving(const HistoryStore &store, const QString &path,
                             std::unique_ptr<SessionFormat> format, QObject *parent)
    : QObject(parent), m_store(store), m_path(path), m_output(std::make_shared<Output>()) {
    m_output->format = format ? std::move(format) : std::make_unique<CsvFormat>();
    m_thread.setObjectName(QStringLiteral("saving"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
}

HistorySaving::~HistorySaving() {
    cancel();
    m_thread.quit();
    m_thread.wait();
}

void HistorySaving::start() {
    m_total = m_store.size();
    m_originMs = m_store.empty() ? 0 : m_store.ticks().front().sessionMs;
    m_thread.start();
    const std::shared_ptr<Output> output = m_output;
    QMetaObject::invokeMethod(
        m_worker, [output, path = m_path, total = m_total, origin = m_originMs] {
            output->file = std::make_unique<QSaveFile>(path);
            if (!output->file->open(QIODevice::WriteOnly))
                output->error = output->file->errorString();
            else
                output->error = output->format->begin(*output->file, total, origin);
        });
    for (int i = 0; i < kChunksInFlight; ++i)
        sendChunk();
}

void HistorySaving::sendChunk() {
    if (m_ended || m_discarding)
        return;
    if (m_sent == m_total) {
        if (m_inFlight > 0)
            return;
        const std::shared_ptr<Output> output = m_output;
        QMetaObject::invokeMethod(m_worker, [this, output] {
            if (output->error.isEmpty())
                output->error = output->format->end(*output->file);
            const bool cancelled = output->cancelled;
            const bool saved = output->error.isEmpty() && !cancelled && output->file->commit();
            if (!saved && output->error.isEmpty() && !cancelled)
                output->error = output->file->errorString();
            if (!saved)
                output->file->cancelWriting();
            const QString error = cancelled ? QString() : output->error;
            output->format.reset();
            output->file.reset();
            QMetaObject::invokeMethod(
                this, [this, saved, error] { end(saved, error); }, Qt::QueuedConnection);
        });
        m_inFlight = 1; // the commit
        return;
    }
    // Copied here: the store grows on this thread while the worker formats.
    const auto first = m_store.ticks().begin() + std::ptrdiff_t(m_sent);
    const std::size_t n = std::min(kChunkTicks, m_total - m_sent);
    std::vector<HistoryTick> chunk(first, first + std::ptrdiff_t(n));
    m_sent += n;
    ++m_inFlight;
    const std::shared_ptr<Output> output = m_output;
    QMetaObject::invokeMethod(m_worker, [this, output, chunk = std::move(chunk)] {
        if (output->error.isEmpty() && output->file)
            output->error = output->format->write(*output->file, chunk);
        const QString error = output->error;
        QMetaObject::invokeMethod(
            this, [this, rows = chunk.size(), error] { chunkWritten(rows, error); },
            Qt::QueuedConnection);
    });
}

void HistorySaving::chunkWritten(std::size_t rows, const QString &error) {
    --m_inFlight;
    if (m_ended || m_discarding)
        return;
    if (!error.isEmpty()) {
        discard(error);
        return;
    }
    m_written += rows;
    emit progressed(m_written, m_total);
    sendChunk();
}

void HistorySaving::cancel() {
    if (m_ended || m_discarding || !m_thread.isRunning())
        return;
    m_output->cancelled = true;
    discard(QString());
}

void HistorySaving::discard(const QString &error) {
    m_discarding = true;
    const std::shared_ptr<Output> output = m_output;
    // Queued behind the chunks sent, which write into the temporary file only; finished()
    // comes once that is gone, so nothing of this save is left when it is heard.
    QMetaObject::invokeMethod(m_worker, [this, output, error] {
        output->format.reset(); // with what it kept aside
        if (output->file)
            output->file->cancelWriting();
        output->file.reset(); // without a commit: its temporary file goes, the name stays
        QMetaObject::invokeMethod(
            this, [this, error] { end(false, error); }, Qt::QueuedConnection);
    });
}

void HistorySaving::end(bool saved, const QString &error) {
    m_inFlight = 0;
    if (m_ended)
        return;
    m_ended = true;
    emit finished(saved, error);
}
