// SPDX-License-Identifier: MIT
#include "backgroundrecording.h"

#include "recording.h"

#include <QDir>
#include <QMetaObject>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <csignal>
#include <pthread.h>
#endif

struct BackgroundRecording::Writer {
    std::mutex mutex;
    std::condition_variable wake;     // a row queued, or the end
    std::condition_variable finished; // `done` became true
    std::deque<HistoryTick> queue;
    BackgroundRecording *owner = nullptr; // told of a failure; none once the recording ended
    bool ending = false;
    bool writing = false; // a row taken from the queue is on its way to the disk
    bool done = false;
    Recording recording; // the writer thread's alone once it runs
    QString path;
    std::atomic<std::int64_t> rowsWritten = 0;
};

BackgroundRecording::BackgroundRecording(QObject *parent, std::size_t queueLimit)
    : QObject(parent), m_queueLimit(queueLimit) {}

BackgroundRecording::~BackgroundRecording() {
    stop();
}

bool BackgroundRecording::start(const QString &path, std::int64_t originMs, QString *error) {
    stop();
    auto writer = std::make_shared<Writer>();
    if (!writer->recording.start(path, originMs)) {
        if (error)
            *error = writer->recording.error();
        return false;
    }
    writer->path = path;
    writer->owner = this;
    m_identity = writer->recording.identity();
    m_path = path;
    m_writer = writer;
    m_last = writer;
    std::thread(&BackgroundRecording::run, std::move(writer)).detach();
    return true;
}

void BackgroundRecording::append(const HistoryTick &tick) {
    if (!m_writer)
        return;
    std::size_t waiting = 0;
    {
        const std::lock_guard lock(m_writer->mutex);
        waiting = m_writer->queue.size();
        if (waiting < m_queueLimit) {
            m_writer->queue.push_back(tick);
            m_writer->wake.notify_one();
            return;
        }
    }
    stop();
    emit failed(QStringLiteral("Der Datenträger nimmt keine Zeilen mehr an: %1 Zeilen warten "
                               "darauf, geschrieben zu werden. Sie werden noch geschrieben, "
                               "sobald er wieder antwortet; weitere nicht mehr.")
                    .arg(waiting));
}

void BackgroundRecording::stop() {
    if (!m_writer)
        return;
    {
        const std::lock_guard lock(m_writer->mutex);
        m_writer->ending = true;
        m_writer->owner = nullptr;
        m_writer->wake.notify_one();
    }
    m_retired.push_back(std::move(m_writer));
    m_writer.reset();
    m_identity.reset();
}

std::vector<BackgroundRecording::Unwritten>
BackgroundRecording::finish(std::chrono::milliseconds wait) {
    stop();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<Unwritten> left;
    for (const std::shared_ptr<Writer> &writer : m_retired) {
        std::unique_lock lock(writer->mutex);
        if (!writer->finished.wait_until(lock, deadline, [&] { return writer->done; }))
            left.push_back({writer->path, writer->queue.size() + (writer->writing ? 1 : 0)});
    }
    std::erase_if(m_retired, [](const std::shared_ptr<Writer> &writer) {
        const std::lock_guard lock(writer->mutex);
        return writer->done;
    });
    return left;
}

std::int64_t BackgroundRecording::rowsWritten() const {
    return m_last ? m_last->rowsWritten.load() : 0;
}

bool BackgroundRecording::writesTo(const QString &path) const {
    return m_writer && m_identity && recordingtarget::isFile(path, *m_identity);
}

void BackgroundRecording::run(std::shared_ptr<Writer> writer) {
#ifndef Q_OS_WIN
    // A FIFO whose reader went away must end the recording with EPIPE, not the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
#endif
    std::unique_lock lock(writer->mutex);
    for (;;) {
        writer->wake.wait(lock, [&] { return !writer->queue.empty() || writer->ending; });
        if (writer->queue.empty())
            break;
        const HistoryTick tick = writer->queue.front();
        writer->queue.pop_front();
        writer->writing = true;
        lock.unlock();
        const bool written = writer->recording.append(tick);
        lock.lock();
        writer->writing = false;
        if (written) {
            ++writer->rowsWritten;
            if (BackgroundRecording *owner = writer->owner) {
                const Writer *which = writer.get();
                QMetaObject::invokeMethod(
                    owner,
                    [owner, which] {
                        if (which == owner->m_writer.get())
                            emit owner->rowWritten();
                    },
                    Qt::QueuedConnection);
            }
            continue;
        }
        const QString reason = writer->recording.error();
        if (BackgroundRecording *owner = writer->owner) {
            // Posted while the lock keeps `owner` alive; the event dies with it.
            const Writer *which = writer.get();
            QMetaObject::invokeMethod(
                owner, [owner, which, reason] { owner->writerFailed(which, reason); },
                Qt::QueuedConnection);
        } else {
            // The recording was ended already: no window waits for word of it.
            std::fprintf(stderr, "tiny13-panel: %s: %s\n",
                         qPrintable(QDir::toNativeSeparators(writer->path)), qPrintable(reason));
        }
        writer->queue.clear();
        break;
    }
    lock.unlock();
    writer->recording.stop();
    lock.lock();
    writer->done = true;
    writer->finished.notify_all();
}

void BackgroundRecording::writerFailed(const Writer *writer, const QString &reason) {
    if (writer != m_writer.get())
        return; // a recording that has ended since
    stop();
    emit failed(reason);
}
