// SPDX-License-Identifier: MIT
#include "runningpanel.h"

#include "localendpoint.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <cstdio>

namespace {

const QByteArray kHistory = QByteArrayLiteral("history\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
constexpr std::chrono::milliseconds kAnswerWait{3000};

} // namespace

RunningPanel::RunningPanel(QObject *parent) : QObject(parent) {}

RunningPanel::Claim RunningPanel::claim(const QString &platform, bool askForHistory) {
    const LocalEndpoint endpoint = localEndpoint(platform);
    if (endpoint.server.isEmpty())
        return Claim::Alone;
    // Two starts at once must not both find no panel and both listen.
    QLockFile lock(endpoint.lock);
    if (!lock.tryLock(int(kAnswerWait.count()) * 2))
        return Claim::Alone;
    if (ask(endpoint.server, askForHistory ? kHistory : QByteArray(), kAnswerWait))
        return askForHistory ? Claim::Asked : Claim::Alone;
    // Nobody answers: a socket left by a panel that ended without closing it.
    QLocalServer::removeServer(endpoint.server);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(endpoint.server)) {
        std::fprintf(stderr, "tiny13-panel: %s: %s\n",
                     qPrintable(QDir::toNativeSeparators(endpoint.server)),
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

bool RunningPanel::ask(const QString &server, const QByteArray &request,
                       std::chrono::milliseconds wait) {
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(int(wait.count())))
        return false;
    if (!peerIsOurs(socket.socketDescriptor())) {
        std::fprintf(stderr, "tiny13-panel: %s belongs to another user; not used\n",
                     qPrintable(server));
        return false;
    }
    if (request.isEmpty())
        return true; // a panel listens: that is all the caller wanted to know
    letPeerRaiseWindows(socket.socketDescriptor());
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
    if (!peerIsOurs(client->socketDescriptor())) {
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
