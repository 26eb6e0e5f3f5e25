// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Sends standard error to a file from construction until finish(), which returns what came.
class StderrCapture {
public:
    StderrCapture() {
        m_path = (m_dir.path() + "/stderr").toLocal8Bit();
        // Text still in stdio's buffer was written before the capture, so it must leave for the
        // old target first.
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;
    ~StderrCapture() { restore(); }

    QByteArray finish() {
        restore();
        QFile f(QString::fromLocal8Bit(m_path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    void restore() {
        // Both finish() and the destructor come here; -1 marks descriptor 2 as already put back.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still leads to the file, or the last buffered text would miss
        // the capture.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_saved = -1;
};
