// SPDX-License-Identifier: MIT
#pragma once

// The kinds of path that a variable or a port map may name instead of a serial device, the
// reason the library gives for each, and a maker for each in a test's folder.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <vector>

struct PathKind {
    const char *kind;
    const char *reason;
};

inline const std::vector<PathKind> kNotSerialPaths{
    {"directory", "is a directory"},
    {"socket", "is a socket"},
    {"fifo", "is a FIFO"},
    {"file", "is a regular file, not a serial device"},
    {"dangling", "is a link that names nothing"},
    {"nothing", "names nothing"},
    {"ptmx", "is the pseudo-terminal multiplexer, not a serial port"},
    {"tty", "is the calling program's own terminal (/dev/tty), not a serial port"},
    {"devnull", "is not a serial device"},
};

// Makes a path of `kind` in `dir` and returns it; empty when it cannot. A "file" holds "keep";
// "ptmx", "tty" and "devnull" are /dev/ptmx, /dev/tty and /dev/null themselves; "nothing" is
// left unmade.
inline QString makePathOfKind(const QString &dir, const QString &kind) {
    const QString path = dir + QLatin1Char('/') + kind;
    const QByteArray native = path.toLocal8Bit();
    if (kind == QLatin1String("directory"))
        return QDir().mkdir(path) ? path : QString();
    if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, native.constData(), sizeof addr.sun_path);
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        ::close(fd);
        return bound ? path : QString();
    }
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(native.constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("file")) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("keep") == 4 ? path : QString();
    }
    if (kind == QLatin1String("dangling"))
        return QFile::link(dir + QStringLiteral("/gone"), path) ? path : QString();
    if (kind == QLatin1String("ptmx"))
        return QStringLiteral("/dev/ptmx");
    if (kind == QLatin1String("tty"))
        return QStringLiteral("/dev/tty");
    if (kind == QLatin1String("devnull"))
        return QStringLiteral("/dev/null");
    return path;
}

// Whether the "file" kind still holds what it was made with.
inline bool keptItsContents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll() == "keep";
}
