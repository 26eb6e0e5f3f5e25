// SPDX-License-Identifier: MIT
#include "backgroundrecording.h"

#include "recording.h"

#include <QDir>
#include <QFileInfo>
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

// Hands rows from the caller's thread to a detached thread through a Writer made for each
// recording, whose mutex guards the queue, the flags, `owner` and `identity`. start() makes the
// Writer, append() fills its queue, run() opens the file and empties the queue, and stop() sets
// `ending` and clears `owner`. The thread holds a shared_ptr of its own, so a Writer outlives the
// BackgroundRecording if its disk is slow. News comes back as queued calls carrying the Writer's
// address, which the handlers compare with m_writer.
struct BackgroundRecording::Writer {
    std::mutex mutex;
    std::condition_variable wake;     // a row queued, or the end
    std::condition_variable finished; // `done` became true
    std::deque<HistoryTick> queue;
    BackgroundRecording *owner = nullptr; // told of a failure; none once the recording ended
    bool ending = false;
    bool opened = false;  // the file is open, its column names written
    bool writing = false; // a row taken from the queue is on its way to the disk
    bool done = false;
    std::optional<recordingtarget::Identity> identity; // once opened, where the system tells
    Recording recording;                               // the writer thread's alone once it runs
    QString path;
    std::int64_t originMs = 0;
    // Atomic because rowsWritten() reads it without taking the mutex.
    std::atomic<std::int64_t> rowsWritten = 0;
};

namespace {

// What a failure leaves unwritten, for its message.
QString unwrittenRows(std::size_t rows) {
    if (rows == 0)
        return QString();
    if (rows == 1)
        return QStringLiteral(" 1 Zeile, die noch darauf wartete, geschrieben zu werden, fehlt "
                              "deshalb in der Datei.");
    return QStringLiteral(" %1 Zeilen, die noch darauf warteten, geschrieben zu werden, fehlen "
                          "deshalb in der Datei.")
        .arg(rows);
}

} // namespace

BackgroundRecording::BackgroundRecording(QObject *parent, std::size_t queueLimit)
    : QObject(parent), m_queueLimit(queueLimit) {
    m_patience.setSingleShot(true);
    m_patience.setInterval(kOpenPatience);
    connect(&m_patience, &QTimer::timeout, this, [this] {
        // The timer can fire when the file is open but writerOpened() has not been delivered yet,
        // so the writer's own flag is asked.
        if (!m_writer || opened())
            return;
        m_overdue = true;
        emit diskStateChanged();
    });
}

BackgroundRecording::~BackgroundRecording() {
    // Clears the writer's `owner` under its lock, so its thread posts nothing to this object
    // afterwards; the thread itself is not waited for.
    stop();
}

void BackgroundRecording::start(const QString &path, std::int64_t originMs) {
    stop();
    auto writer = std::make_shared<Writer>();
    writer->path = path;
    writer->originMs = originMs;
    writer->owner = this;
    m_path = path;
    m_writer = writer;
    m_last = writer;
    m_overdue = false;
    m_patience.start();
    // Detached, since a join would block on a disk that stalls. The thread takes over this
    // shared_ptr, and the fields it reads are set before it starts.
    std::thread(&BackgroundRecording::run, std::move(writer)).detach();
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
    // Called with the lock released: stop() takes the same mutex, which is not recursive.
    stop();
    emit failed(QStringLiteral("Der Datenträger nimmt keine Zeilen mehr an: %1 Zeilen warten "
                               "darauf, geschrieben zu werden. Sie werden noch geschrieben, "
                               "sobald er wieder antwortet; weitere nicht mehr.")
                    .arg(waiting));
}

void BackgroundRecording::stop() {
    m_patience.stop();
    m_overdue = false;
    if (!m_writer)
        return;
    {
        const std::lock_guard lock(m_writer->mutex);
        m_writer->ending = true;
        // post() reads `owner` under this lock, so no new event follows; those already queued fail
        // the handlers' comparison with m_writer.
        m_writer->owner = nullptr;
        m_writer->wake.notify_one();
    }
    // Kept for finish() to wait on. While it is listed, no new Writer can get its address, which
    // the handlers compare.
    m_retired.push_back(std::move(m_writer));
    m_writer.reset();
}

std::vector<BackgroundRecording::Unwritten>
BackgroundRecording::finish(std::chrono::milliseconds wait) {
    stop();
    // One deadline for all the writers together: with a wait of 2 s and two stalled writers, the
    // first uses up the 2 s and the second is merely checked.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<Unwritten> left;
    for (const std::shared_ptr<Writer> &writer : m_retired) {
        std::unique_lock lock(writer->mutex);
        // The row on its way to the disk has left the queue, so it is added: five queued and one
        // being written make 6. A writer still opening or closing its file is listed even with 0
        // rows.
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
    // m_last survives stop(), so the count goes on rising while an ended recording's writer works
    // off its queue.
    return m_last ? m_last->rowsWritten.load() : 0;
}

bool BackgroundRecording::lastDone() const {
    if (!m_last || m_last == m_writer)
        return false;
    const std::lock_guard lock(m_last->mutex);
    return m_last->done;
}

bool BackgroundRecording::opened() const {
    if (!m_writer)
        return false;
    const std::lock_guard lock(m_writer->mutex);
    return m_writer->opened;
}

bool BackgroundRecording::writesTo(const QString &path) const {
    if (!m_writer)
        return false;
    std::optional<recordingtarget::Identity> identity;
    {
        const std::lock_guard lock(m_writer->mutex);
        // Copied out so that the lock, which run() needs between rows, is not held during
        // isFile().
        identity = m_writer->identity;
    }
    if (identity)
        return recordingtarget::isFile(path, *identity);
    // Not open yet: the same name is the same file.
    const auto absolute = [](const QString &p) {
        return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
    };
    return absolute(path) == absolute(m_path);
}

// Call with the writer's mutex locked. The queued connection makes `what` run on the owner's
// thread.
void BackgroundRecording::post(Writer &writer,
                               void (BackgroundRecording::*what)(const Writer *, const QString &),
                               const QString &reason) {
    // Posted while the writer's lock keeps `owner` alive; the event dies with it.
    if (BackgroundRecording *owner = writer.owner) {
        // Merely an address to compare: the Writer may be gone when the event is delivered.
        const Writer *which = &writer;
        QMetaObject::invokeMethod(
            owner, [owner, which, what, reason] { (owner->*what)(which, reason); },
            Qt::QueuedConnection);
    }
}

void BackgroundRecording::run(std::shared_ptr<Writer> writer) {
#ifndef Q_OS_WIN
    // A FIFO whose reader went away must end the recording with EPIPE, not the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
#endif
    // The file first; the rows queued meanwhile wait for it.
    const bool started = writer->recording.start(writer->path, writer->originMs);
    // Locked only after the open, so that a disk stalling there does not hold up append() or
    // stop().
    std::unique_lock lock(writer->mutex);
    QString reason;
    if (started) {
        writer->opened = true;
        writer->identity = writer->recording.identity();
        post(*writer, &BackgroundRecording::writerOpened, QString());
    } else {
        reason = writer->recording.error() + unwrittenRows(writer->queue.size());
        writer->queue.clear();
        post(*writer, &BackgroundRecording::writerNotStarted, reason);
    }
    while (started) {
        writer->wake.wait(lock, [&] { return !writer->queue.empty() || writer->ending; });
        // An end does not discard rows: with `ending` set and three rows queued, the three are
        // written before the loop breaks here.
        if (writer->queue.empty())
            break;
        const HistoryTick tick = writer->queue.front();
        writer->queue.pop_front();
        writer->writing = true;
        // Unlocked for the write, so that append() and stop() can go on; `writing` tells finish()
        // of the row meanwhile.
        lock.unlock();
        const bool written = writer->recording.append(tick);
        lock.lock();
        writer->writing = false;
        if (written) {
            ++writer->rowsWritten;
            post(*writer, &BackgroundRecording::writerWrote, QString());
            continue;
        }
        // The row that failed and those behind it.
        reason = writer->recording.error() + unwrittenRows(writer->queue.size() + 1);
        post(*writer, &BackgroundRecording::writerFailed, reason);
        writer->queue.clear();
        break;
    }
    // The lock has been held since post(), so `owner` is what it was there: the reason is either
    // posted or printed, not both.
    if (!reason.isEmpty() && !writer->owner) {
        // The recording was ended already: no window waits for word of it.
        std::fprintf(stderr, "tiny13-panel: %s: %s\n",
                     qPrintable(QDir::toNativeSeparators(writer->path)), qPrintable(reason));
    }
    // The close can stall too, so it runs without the lock. `done` follows it, which makes
    // finish() wait for the closing as well.
    lock.unlock();
    writer->recording.stop();
    lock.lock();
    writer->done = true;
    writer->finished.notify_all();
}

void BackgroundRecording::writerWrote(const Writer *writer, const QString &) {
    if (writer == m_writer.get())
        emit rowWritten();
}

void BackgroundRecording::writerOpened(const Writer *writer, const QString &) {
    if (writer != m_writer.get())
        return;
    m_patience.stop();
    emit diskStateChanged();
}

void BackgroundRecording::writerNotStarted(const Writer *writer, const QString &reason) {
    if (writer != m_writer.get())
        return; // a recording that has ended since
    // Before the signal, so that a slot finds active() false and may call start() without its new
    // recording being ended here.
    stop();
    emit notStarted(reason);
}

void BackgroundRecording::writerFailed(const Writer *writer, const QString &reason) {
    if (writer != m_writer.get())
        return; // a recording that has ended since
    stop();
    emit failed(reason);
}
