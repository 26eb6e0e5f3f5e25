// SPDX-License-Identifier: MIT
#pragma once

// A recording's file read on a thread of its own (readRecordingFile), so that the window thread
// never waits for its disk: finished() comes on the starter's thread once it is read, unless
// the reading was cancelled or destroyed first. A read that waits for a stalled disk then
// finishes alone and drops what it read.

#include "recordingreader.h"

#include <QObject>
#include <QString>

#include <memory>

class RecordingReading : public QObject {
    Q_OBJECT
public:
    explicit RecordingReading(const QString &path, QObject *parent = nullptr);
    ~RecordingReading() override; // cancels a read still running; never waits for it

    void start();
    // At once: finished() does not come.
    void cancel();
    // How far the read is, from 0 to 1.
    double progress() const;
    QString path() const { return m_path; }
    // The file read, once finished() has come (taken once).
    RecordingFile take() { return std::move(m_file); }

signals:
    void finished();

private:
    struct Shared;
    void arrived();

    QString m_path;
    std::shared_ptr<Shared> m_shared;
    RecordingFile m_file;
};
