// SPDX-License-Identifier: MIT
#pragma once

// Reads files of logline's format (the library's trace, the simulator's log).

#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

struct LogLine {
    double ms = 0;
    QString event; // "in 0x38", "start", "OPENCOM \"COM3:9600,N,8,1\" -> 1", ...
};

inline QList<LogLine> readLogLines(const QString &path) {
    QList<LogLine> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const int blank = raw.indexOf(' ');
        if (blank < 0)
            continue;
        bool ok = false;
        // QByteArray::toDouble reads the C locale's form, as logline writes it.
        const double ms = raw.left(blank).toDouble(&ok);
        if (ok)
            lines.append({ms, QString::fromLatin1(raw.mid(blank + 1))});
    }
    return lines;
}

// The events of `lines`, in their order.
inline QStringList eventsOf(const QList<LogLine> &lines) {
    QStringList events;
    for (const LogLine &l : lines)
        events << l.event;
    return events;
}

// The time of the first line whose event is `event`; -1 when there is none.
inline double firstAt(const QList<LogLine> &lines, const QString &event) {
    for (const LogLine &l : lines)
        if (l.event == event)
            return l.ms;
    return -1;
}
