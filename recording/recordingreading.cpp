// SPDX-License-Identifier: MIT
#include "recordingreading.h"

#include <QMetaObject>

#include <mutex>
#include <thread>

// Shared by the reader's thread and the reading: the result is handed over only while the
// reading still waits for it.
struct RecordingReading::Shared {
    RecordingReadControl control;
    std::mutex mutex;
    RecordingReading *owner = nullptr; // null once no one waits; under `mutex`
    RecordingFile file;                // the thread's result, under `mutex`
};

RecordingReading::RecordingReading(const QString &path, QObject *parent)
    : QObject(parent), m_path(path) {}

RecordingReading::~RecordingReading() {
    cancel();
}

void RecordingReading::start() {
    if (m_shared)
        return;
    m_shared = std::make_shared<Shared>();
    m_shared->owner = this;
    std::thread([shared = m_shared, path = m_path] {
        RecordingFile file = readRecordingFile(path, QTimeZone::systemTimeZone(), shared->control);
        const std::lock_guard lock(shared->mutex);
        if (!shared->owner)
            return;
        shared->file = std::move(file);
        QMetaObject::invokeMethod(
            shared->owner, [owner = shared->owner] { owner->arrived(); }, Qt::QueuedConnection);
    }).detach();
}

void RecordingReading::cancel() {
    if (!m_shared)
        return;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
    // What the thread still reads is dropped when it gets there (a stalled disk: later).
    m_shared->control.cancel = true;
}

double RecordingReading::progress() const {
    if (!m_shared)
        return 0;
    const qint64 total = m_shared->control.bytesTotal;
    return total > 0 ? double(m_shared->control.bytesRead) / double(total) : 0;
}

void RecordingReading::arrived() {
    {
        const std::lock_guard lock(m_shared->mutex);
        if (!m_shared->owner)
            return;
        m_file = std::move(m_shared->file);
    }
    emit finished();
}
