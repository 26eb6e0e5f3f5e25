// SPDX-License-Identifier: MIT
#include "localendpoint.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The display's name as a file name: ":0.0" and ":0" are one display.
QString displayOf(const QString &platform) {
    QString display;
    if (platform == QLatin1String("xcb")) {
        display = qEnvironmentVariable("DISPLAY");
        display.remove(QRegularExpression(QStringLiteral("\\.[0-9]+$")));
    } else if (platform == QLatin1String("wayland")) {
        display = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    }
    if (display.isEmpty())
        return {};
    return platform + QLatin1Char('-') +
           display.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")),
                           QStringLiteral("_"));
}

} // namespace

LocalEndpoint localEndpoint(const QString &platform) {
    const QString display = displayOf(platform);
    if (display.isEmpty())
        return {};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt warns about a runtime folder that others may use, and uses it all the same: here
    // another user could put a socket of their own under our name.
    struct stat info {};
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 022) != 0)
        return {};
    const QString socket = QDir(folder).filePath(QStringLiteral("tiny13-panel-") + display);
    return {socket, socket + QStringLiteral(".lock")};
}

bool peerIsOurs(qintptr descriptor) {
    uid_t uid = 0;
#ifdef SO_PEERCRED
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    uid = credentials.uid;
#else
    gid_t gid = 0;
    if (::getpeereid(int(descriptor), &uid, &gid) != 0)
        return false;
#endif
    return uid == ::geteuid();
}

void letPeerRaiseWindows(qintptr) {}

EndpointLock::EndpointLock(const LocalEndpoint &endpoint) : m_name(endpoint.lock) {}

EndpointLock::~EndpointLock() = default;

EndpointLock::State EndpointLock::take() {
    m_file = std::make_unique<QLockFile>(m_name);
    // The holder's age says nothing: a panel runs for weeks. The file names its process, and
    // one whose process is gone is free.
    m_file->setStaleLockTime(0);
    if (m_file->tryLock(0))
        return State::Taken;
    const bool held = m_file->error() == QLockFile::LockFailedError;
    m_file.reset();
    return held ? State::Held : State::Failed;
}
