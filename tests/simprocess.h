// SPDX-License-Identifier: MIT
#pragma once

// Starts tiny13-sim for a test and reads its log.

#include "loglines.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class SimProcess {
public:
    explicit SimProcess(const QStringList &args) {
        m_log = m_dir.path() + "/sim.log";
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/tiny13-sim");
        m_process.setArguments(QStringList{"--log", m_log} + args);
        m_process.start();
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(5000))
            m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    ~SimProcess() { stop(); }

    const QString &device() const { return m_device; }
    QProcess &process() { return m_process; }
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    void kill() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    const QString &logPath() const { return m_log; }
    // Events: "in 0x38", "out 0x03", "start", "pwm 2", "open", "hangup", ...
    QList<LogLine> log() const { return readLogLines(m_log); }
    QStringList events() const {
        QStringList list;
        for (const auto &l : log())
            list << l.event;
        return list;
    }
    // The bytes that reached the board, in order.
    QList<int> bytesIn() const {
        QList<int> bytes;
        for (const auto &l : log())
            if (l.event.startsWith("in 0x"))
                bytes << l.event.mid(5).toInt(nullptr, 16);
        return bytes;
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
    QString m_device;
    QProcess m_process;
};
