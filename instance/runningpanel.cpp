// SPDX-License-Identifier: MIT
#include "runningpanel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cstdio>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QByteArray kHistory = QByteArrayLiteral("history\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
constexpr std::chrono::milliseconds kAnswerWait{3000};

// The user on the other end of a connected local socket.
bool peerIsThisUser(qintptr descriptor) {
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

RunningPanel::RunningPanel(QObject *parent) : QObject(parent) {}

QString RunningPanel::socketPath(const QString &platform) {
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
    return QDir(folder).filePath(QStringLiteral("tiny13-panel-") + display);
}

RunningPanel::Claim RunningPanel::claim(const QString &platform, bool askForHistory) {
    const QString path = socketPath(platform);
    if (path.isEmpty())
        return Claim::Alone;
    // Two starts at once must not both find no panel and both listen.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(int(kAnswerWait.count()) * 2))
        return Claim::Alone;
    if (ask(path, askForHistory ? kHistory : QByteArray(), kAnswerWait))
        return askForHistory ? Claim::Asked : Claim::Alone;
    // Nobody answers: a socket left by a panel that ended without closing it.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        std::fprintf(stderr, "tiny13-panel: %s: %s\n", qPrintable(QDir::toNativeSeparators(path)),
                     qPrintable(m_server->errorString()));
        delete m_server;
        m_server = nullptr;
        return Claim::Alone;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection())
            serve(client);
    });
    return Claim::Listening;
}

bool RunningPanel::ask(const QString &path, const QByteArray &request,
                       std::chrono::milliseconds wait) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(wait.count())))
        return false;
    if (!peerIsThisUser(socket.socketDescriptor())) {
        std::fprintf(stderr, "tiny13-panel: %s belongs to another user; not used\n",
                     qPrintable(path));
        return false;
    }
    if (request.isEmpty())
        return true; // a panel listens: that is all the caller wanted to know
    socket.write(request);
    if (!socket.waitForBytesWritten(int(wait.count())))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(int(wait.count())))
            return false;
    return socket.readLine() == kDone;
}

void RunningPanel::serve(QLocalSocket *client) {
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    if (!peerIsThisUser(client->socketDescriptor())) {
        std::fprintf(stderr, "tiny13-panel: a request from another user refused\n");
        client->abort();
        client->deleteLater();
        return;
    }
    connect(client, &QLocalSocket::readyRead, client, [this, client] {
        if (!client->canReadLine()) {
            if (client->bytesAvailable() > kHistory.size())
                client->abort(); // no request of ours is that long
            return;
        }
        if (client->readLine() == kHistory) {
            emit historyRequested();
            client->write(kDone);
        }
        client->disconnectFromServer();
    });
}
