// SPDX-License-Identifier: MIT
#include "historysaving.h"

#include "csvsaveformat.h"
#include "savetarget.h"

#include <QMetaObject>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// 8,192 rows: about 0.7 MB of text, a copy of the ticks that takes the window thread some
// microseconds.
constexpr std::size_t kChunkTicks = 8192;
// While the worker writes one chunk, the next waits: the disk never idles for the window.
constexpr std::size_t kChunksInFlight = 2;

} // namespace

struct HistorySaving::Worker {
    std::mutex mutex;
    std::condition_variable wake;     // a chunk queued, the last one, or a cancel
    std::condition_variable finished; // `done` became true
    std::deque<std::vector<HistoryTick>> chunks;
    HistorySaving *owner = nullptr; // told of progress and the end; none once cancelled
    bool last = false;              // every chunk is queued: the file's end and the commit
    bool cancelled = false;
    bool renaming = false; // the new file is whole and goes over the name: past cancelling
    bool done = false;
    bool cancelledByClose = false;
    QString path;
    QString temporary;
    FormatMaker makeFormat;
    std::int64_t originMs = 0;
    std::size_t ticks = 0;

    // Every save's worker that has not finished, for the program's end. Never destroyed: a
    // worker whose disk answers only as the program exits still finds them.
    static std::mutex &registryMutex() {
        static auto *mutex = new std::mutex;
        return *mutex;
    }
    static std::vector<std::shared_ptr<Worker>> &registry() {
        static auto *workers = new std::vector<std::shared_ptr<Worker>>;
        return *workers;
    }
};

HistorySaving::HistorySaving(const HistoryStore &store, const QString &path, QObject *parent,
                             FormatMaker makeFormat)
    : QObject(parent), m_store(store), m_path(path), m_makeFormat(std::move(makeFormat)) {
    if (!m_makeFormat)
        m_makeFormat = [](std::int64_t originMs, std::size_t) {
            return std::make_unique<CsvSaveFormat>(originMs);
        };
}

HistorySaving::~HistorySaving() {
    if (!m_worker)
        return;
    const std::lock_guard lock(m_worker->mutex);
    m_worker->owner = nullptr;
    if (!m_worker->renaming)
        m_worker->cancelled = true;
    m_worker->wake.notify_one();
}

void HistorySaving::start() {
    m_total = m_store.size();
    m_originMs = m_origin ? *m_origin : m_store.empty() ? 0 : m_store.ticks().front().sessionMs;
    auto worker = std::make_shared<Worker>();
    worker->owner = this;
    worker->path = m_path;
    worker->makeFormat = m_makeFormat;
    worker->originMs = m_originMs;
    worker->ticks = m_total;
    m_worker = worker;
    {
        const std::lock_guard lock(Worker::registryMutex());
        Worker::registry().push_back(worker);
    }
    std::thread(&HistorySaving::run, std::move(worker)).detach();
    for (std::size_t i = 0; i < kChunksInFlight; ++i)
        sendChunk();
}

void HistorySaving::sendChunk() {
    if (m_ended || !m_worker)
        return;
    const std::lock_guard lock(m_worker->mutex);
    if (m_sent == m_total) {
        m_worker->last = true;
        m_worker->wake.notify_one();
        return;
    }
    // Copied here: the store grows on this thread while the worker formats.
    const auto first = m_store.ticks().begin() + std::ptrdiff_t(m_sent);
    const std::size_t n = std::min(kChunkTicks, m_total - m_sent);
    m_worker->chunks.emplace_back(first, first + std::ptrdiff_t(n));
    m_sent += n;
    m_worker->wake.notify_one();
}

std::size_t HistorySaving::endRows() const {
    return std::size_t(double(m_total) * m_endShare / (1 - m_endShare));
}

void HistorySaving::chunkWritten(std::size_t rows) {
    if (m_ended)
        return;
    m_written += rows;
    emit progressed(m_written, m_total + endRows());
    sendChunk();
}

void HistorySaving::endProgressed(double done) {
    if (m_ended)
        return;
    const std::size_t end = endRows();
    emit progressed(m_total + std::size_t(double(end) * std::clamp(done, 0.0, 1.0)), m_total + end);
}

void HistorySaving::cancel() {
    if (m_ended || !m_worker)
        return;
    {
        const std::lock_guard lock(m_worker->mutex);
        if (m_worker->renaming)
            return; // saved in a moment: its finished() is on its way
        m_worker->cancelled = true;
        m_worker->owner = nullptr;
        m_worker->wake.notify_one();
    }
    end(false, QString());
}

void HistorySaving::end(bool saved, const QString &error) {
    if (m_ended)
        return;
    m_ended = true;
    emit finished(saved, error);
}

void HistorySaving::run(std::shared_ptr<Worker> worker) {
    SaveTarget target(worker->path);
    std::unique_ptr<SaveFormat> format = worker->makeFormat(worker->originMs, worker->ticks);
    // Told to the owner, while the lock keeps it alive; the event dies with it.
    const auto post = [&](auto &&call) {
        if (HistorySaving *owner = worker->owner)
            QMetaObject::invokeMethod(
                owner, [owner, call] { call(owner); }, Qt::QueuedConnection);
    };
    // Before any progress: the share its end takes.
    std::unique_lock lock(worker->mutex);
    post([share = std::clamp(format->endShare(), 0.0, 0.95)](HistorySaving *owner) {
        owner->m_endShare = share;
    });
    lock.unlock();
    // What the format and the disk took, or false with the format's reason kept.
    const auto written = [&](const QByteArray &bytes) {
        return format->error().isEmpty() && target.write(bytes);
    };
    bool ok = target.open();
    lock.lock();
    worker->temporary = target.temporaryPath();
    lock.unlock();
    ok = ok && written(format->begin());
    lock.lock();
    bool saved = false;
    while (ok) {
        worker->wake.wait(
            lock, [&] { return worker->cancelled || !worker->chunks.empty() || worker->last; });
        if (worker->cancelled)
            break;
        if (worker->chunks.empty()) {
            lock.unlock();
            const SaveFormat::Progress progress = [&](double done) {
                const std::lock_guard told(worker->mutex);
                post([done](HistorySaving *owner) { owner->endProgressed(done); });
            };
            // Piece by piece, each cancel heard between them.
            bool cancelled = false;
            for (bool more = true; ok && more && !cancelled;) {
                const QByteArray piece = format->end(progress);
                more = !piece.isEmpty();
                ok = written(piece);
                lock.lock();
                cancelled = worker->cancelled;
                lock.unlock();
            }
            ok = ok && !cancelled && target.finishWriting();
            lock.lock();
            if (!ok || worker->cancelled)
                break;
            worker->renaming = true;
            lock.unlock();
            saved = target.replace();
            lock.lock();
            break;
        }
        const std::vector<HistoryTick> chunk = std::move(worker->chunks.front());
        worker->chunks.pop_front();
        lock.unlock();
        QByteArray text;
        text.reserve(qsizetype(chunk.size() * 96));
        format->appendRows(chunk.data(), chunk.size(), text);
        ok = written(text);
        lock.lock();
        if (ok)
            post([rows = chunk.size()](HistorySaving *owner) { owner->chunkWritten(rows); });
    }
    if (!saved) {
        // Whatever waited for the disk: the name keeps what it had.
        lock.unlock();
        target.discard();
        lock.lock();
    }
    const QString why = format->error().isEmpty() ? target.error() : format->error();
    // With what it kept aside (a workbook's temporary files), before the end is told.
    lock.unlock();
    format.reset();
    lock.lock();
    post([saved, error = saved ? QString() : why](HistorySaving *owner) {
        owner->end(saved, error);
    });
    worker->temporary.clear();
    worker->done = true;
    worker->finished.notify_all();
    // One the close cancelled stays until finishAll() has said so.
    const bool toBeReported = worker->cancelledByClose;
    lock.unlock();
    if (!toBeReported) {
        const std::lock_guard registered(Worker::registryMutex());
        std::erase(Worker::registry(), worker);
    }
}

void HistorySaving::cancelAll() {
    std::vector<std::shared_ptr<Worker>> workers;
    {
        const std::lock_guard lock(Worker::registryMutex());
        workers = Worker::registry();
    }
    for (const std::shared_ptr<Worker> &worker : workers) {
        HistorySaving *owner = nullptr;
        {
            const std::lock_guard lock(worker->mutex);
            if (worker->cancelled || worker->renaming || worker->done)
                continue;
            worker->cancelledByClose = true;
            owner = worker->owner;
            if (!owner) {
                worker->cancelled = true;
                worker->wake.notify_one();
            }
        }
        // Its owner hears of it as of any cancel (on this thread, the one it lives on).
        if (owner)
            owner->cancel();
    }
}

std::vector<HistorySaving::Unfinished> HistorySaving::finishAll(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    cancelAll();
    std::vector<std::shared_ptr<Worker>> workers;
    {
        const std::lock_guard lock(Worker::registryMutex());
        workers = Worker::registry();
    }
    std::vector<Unfinished> left;
    for (const std::shared_ptr<Worker> &worker : workers) {
        std::unique_lock lock(worker->mutex);
        const bool finished =
            worker->finished.wait_until(lock, deadline, [&] { return worker->done; });
        if (!finished || worker->cancelledByClose)
            left.push_back(
                {worker->path, finished ? QString() : worker->temporary, worker->cancelledByClose});
    }
    const std::lock_guard lock(Worker::registryMutex());
    std::erase_if(Worker::registry(), [](const std::shared_ptr<Worker> &worker) {
        const std::lock_guard finished(worker->mutex);
        return worker->done;
    });
    return left;
}
