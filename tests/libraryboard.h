// SPDX-License-Identifier: MIT
#pragma once

// The simulated board inside the serial library (COM3 named "sim"), for the tests of the whole
// panel where tiny13-sim has no pseudo-terminal to answer on (Windows): tiny13-sim's options,
// a log of its own in tiny13-sim's format, and the same calls as SimProcess.

#include "loglines.h"
#include "module1.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

class LibraryBoard {
public:
    explicit LibraryBoard(const QStringList &args) : m_log(m_dir.filePath("board.log")) {
        // A log of its own also makes it a fresh board at the next OPENCOM.
        qputenv(
            "TARVOS_SIM",
            (args.join(' ') + " --log \"" + QDir::toNativeSeparators(m_log) + "\"").toLocal8Bit());
    }
    // Closed before its folder goes: Windows removes no file that is open.
    ~LibraryBoard() { Module1::CLOSECOM(); }
    LibraryBoard(const LibraryBoard &) = delete;
    LibraryBoard &operator=(const LibraryBoard &) = delete;

    // What COM3 is to name.
    QString device() const { return QStringLiteral("sim"); }
    // The board vanishes: there is no process to end, so its line is closed under the panel,
    // which reads nothing from then on.
    void killNow() { Module1::CLOSECOM(); }

    const QString &logPath() const { return m_log; }
    // Events: "in 0x38", "out 0x03", "start", "pwm 2", "open", "hangup", ...
    QList<LogLine> log() const { return readLogLines(m_log); }
    QStringList events() const { return eventsOf(log()); }

private:
    QTemporaryDir m_dir;
    QString m_log;
};
