// SPDX-License-Identifier: MIT
#pragma once

// Starts tiny13-sim for a test and reads its log. Stopping it (at the latest when the object
// goes) checks that it ended as asked, with status 0: a sanitizer's report in the simulator
// fails the test that ran it.

#include "loglines.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <sys/types.h>

class SimProcess {
public:
    explicit SimProcess(const QStringList &args) {
        m_log = m_dir.path() + "/sim.log";
        m_process.setProgram(QCoreApplication::applicationDirPath() + "/tiny13-sim");
        m_process.setArguments(QStringList{"--log", m_log} + args);
        m_process.start();
        if (m_process.waitForStarted(5000)) {
            m_pid = static_cast<pid_t>(m_process.processId());
            if (m_process.waitForReadyRead(5000))
                m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
        }
    }
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    const QString &device() const { return m_device; }
    QProcess &process() { return m_process; }
    // SIGTERM, which the simulator answers by ending with status 0.
    void stop() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000)) {
                report("did not end within 5 s of SIGTERM");
                kill();
                return;
            }
        }
        if (m_killed || m_checked || m_pid == 0)
            return;
        m_checked = true;
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0)
            report(QString("ended with %1 %2")
                       .arg(m_process.exitStatus() == QProcess::NormalExit ? "status" : "signal")
                       .arg(m_process.exitCode()));
    }
    // SIGKILL: the board vanishes. Safe from any thread; the process is reaped at stop().
    void killNow() {
        m_killed = true;
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
    }
    void kill() {
        killNow();
        m_process.waitForFinished(5000);
    }

    const QString &logPath() const { return m_log; }
    // Events: "in 0x38", "out 0x03", "start", "pwm 2", "open", "hangup", ...
    QList<LogLine> log() const { return readLogLines(m_log); }
    QStringList events() const { return eventsOf(log()); }
    // The bytes that reached the board, in order.
    QList<int> bytesIn() const {
        QList<int> bytes;
        for (const auto &l : log())
            if (l.event.startsWith("in 0x"))
                bytes << l.event.mid(5).toInt(nullptr, 16);
        return bytes;
    }

private:
    void report(const QString &what) {
        const QString message =
            QString("tiny13-sim %1; its standard error:\n%2")
                .arg(what, QString::fromLocal8Bit(m_process.readAllStandardError()));
        // Inside a test function the failure is that test's; after the last one it ends the
        // program, so it cannot go unseen.
        if (QTest::currentTestFunction())
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        else
            qFatal("%s", qPrintable(message));
    }

    QTemporaryDir m_dir;
    QString m_log;
    QString m_device;
    QProcess m_process;
    pid_t m_pid = 0;
    std::atomic<bool> m_killed{false};
    bool m_checked = false;
};
