// SPDX-License-Identifier: MIT
#include "backgroundrecording.h"

#include <QMetaObject>

// Keeps a Recording's file work off the caller's thread by posting lambdas to m_worker, whose
// event queue runs them in order. start() and stop() block until theirs has run, while append()
// only queues. Results come back as queued calls on this object's thread, where m_generation and
// m_active decide whether they still count.
BackgroundRecording::BackgroundRecording(QObject *parent) : QObject(parent) {
    m_thread.setObjectName(QStringLiteral("recording"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

BackgroundRecording::~BackgroundRecording() {
    // Must come before quit(): the worker's event loop has to be running to write the queued rows
    // and answer the blocking call.
    stop();
    m_thread.quit();
    m_thread.wait();
}

bool BackgroundRecording::start(const QString &path, std::int64_t originMs, QString *error) {
    stop();
    bool started = false;
    QString reason;
    // The lambda may capture locals by reference only because this call blocks until it has run.
    // Made from m_thread itself, it would deadlock.
    QMetaObject::invokeMethod(
        m_worker,
        [&] {
            started = m_recording.start(path, originMs);
            reason = m_recording.error();
        },
        Qt::BlockingQueuedConnection);
    // Raised on a failed start too, so messages still queued from an earlier recording no longer
    // match.
    ++m_generation;
    m_rowsWritten = 0;
    m_active = started;
    m_path = path;
    if (!started && error)
        *error = reason;
    return started;
}

void BackgroundRecording::append(const HistoryTick &tick) {
    if (!m_active)
        return;
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        m_worker,
        [this, tick, generation] {
            if (!m_recording.active())
                return; // ended already: by a failure, whose message is on its way
            if (m_recording.append(tick)) {
                ++m_rowsWritten;
                QMetaObject::invokeMethod(
                    this,
                    [this, generation] {
                        if (generation == m_generation && m_active)
                            emit rowWritten();
                    },
                    Qt::QueuedConnection);
            } else {
                // Read here because m_recording belongs to this thread; the text then travels as a
                // copy.
                const QString reason = m_recording.error();
                QMetaObject::invokeMethod(
                    this, [this, generation, reason] { failedIn(generation, reason); },
                    Qt::QueuedConnection);
            }
        },
        Qt::QueuedConnection);
}

void BackgroundRecording::stop() {
    if (!m_active)
        return;
    m_active = false;
    QMetaObject::invokeMethod(
        m_worker, [this] { m_recording.stop(); }, Qt::BlockingQueuedConnection);
}

void BackgroundRecording::failedIn(unsigned generation, const QString &reason) {
    if (generation != m_generation || !m_active)
        return; // a recording that has ended since
    // Cleared before the signal, so a slot can call start() at once and a second failure of this
    // generation is dropped.
    m_active = false;
    emit failed(reason);
}
