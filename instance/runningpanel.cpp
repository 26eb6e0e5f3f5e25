// SPDX-License-Identifier: MIT
#include "runningpanel.h"

#include "localendpoint.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using namespace std::chrono_literals;

const QByteArray kHistory = QByteArrayLiteral("history\n");
const QByteArray kDone = QByteArrayLiteral("ok\n");
// How long a panel that holds the lock may take to accept the connection (it may be starting
// up), and then to answer: a panel whose window thread is busy answers late, not never.
constexpr std::chrono::milliseconds kConnectWait = 3s;
constexpr std::chrono::milliseconds kAnswerWait = 10s;
constexpr std::chrono::milliseconds kRetry = 100ms;
// A socket or pipe that is there accepts at once; a socket that is not refuses at once.
constexpr std::chrono::milliseconds kProbeWait = 500ms;

} // namespace

RunningPanel::RunningPanel(QObject *parent) : QObject(parent) {}

RunningPanel::~RunningPanel() {
    // Closing removes the socket by its name: once the lock is free, that name may be the next
    // panel's.
    delete m_server;
    m_server = nullptr;
    m_lock.reset();
}

const char *RunningPanel::busyText() const {
    // A request that reached the panel's socket waits there for it.
    return m_requestLeft ? "tiny13-panel: Das Panel antwortet gerade nicht (es ist beschäftigt "
                           "oder angehalten); es zeigt seinen Verlauf, sobald es wieder "
                           "antwortet.\n"
                         : "tiny13-panel: Das Panel antwortet gerade nicht (es startet noch "
                           "oder ist angehalten); bitte gleich noch einmal versuchen.\n";
}

RunningPanel::Claim RunningPanel::claim(const QString &platform, bool askForHistory) {
    const LocalEndpoint endpoint = localEndpoint(platform);
    if (endpoint.server.isEmpty())
        return Claim::Alone;
    // The listening panel holds the lock as long as it runs.
    auto lock = std::make_unique<EndpointLock>(endpoint);
    switch (lock->take()) {
    case EndpointLock::State::Taken:
        break;
    case EndpointLock::State::Failed:
        return Claim::Alone;
    case EndpointLock::State::Held:
        if (!askForHistory)
            return Claim::Alone; // a plain start beside a running panel: a second one, as ever
        return askRunningPanel(endpoint.server);
    }
    // No panel of ours runs. What answers there all the same is a pipe that another user made
    // under our name (told nothing, and never taken over) or a panel that holds no lock.
    {
        QLocalSocket probe;
        probe.connectToServer(endpoint.server);
        if (probe.waitForConnected(int(kProbeWait.count()))) {
            if (!peerIsOurs(probe.socketDescriptor())) {
                std::fprintf(stderr, "tiny13-panel: %s belongs to another user; not used\n",
                             qPrintable(endpoint.server));
                return Claim::Alone;
            }
            probe.abort();
            return askForHistory ? askRunningPanel(endpoint.server) : Claim::Alone;
        }
    }
    // A socket left by a panel that ended without closing it.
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
    m_lock = std::move(lock);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = m_server->nextPendingConnection())
            serve(client);
    });
    return Claim::Listening;
}

RunningPanel::Claim RunningPanel::askRunningPanel(const QString &server) {
    switch (ask(server, kHistory)) {
    case Answer::Done:
        return Claim::Asked;
    case Answer::Refused:
        return Claim::Alone;
    case Answer::Silent:
        break;
    }
    return Claim::Busy;
}

RunningPanel::Answer RunningPanel::ask(const QString &server, const QByteArray &request) {
    using Clock = std::chrono::steady_clock;
    QLocalSocket socket;
    // The panel holding the lock may not listen yet: it is starting.
    const Clock::time_point connecting = Clock::now() + kConnectWait;
    for (;;) {
        socket.connectToServer(server);
        if (socket.waitForConnected(int(kConnectWait.count())))
            break;
        if (Clock::now() >= connecting)
            return Answer::Silent;
        QThread::msleep(kRetry.count());
    }
    if (!peerIsOurs(socket.socketDescriptor())) {
        std::fprintf(stderr, "tiny13-panel: %s belongs to another user; not used\n",
                     qPrintable(server));
        return Answer::Refused;
    }
    letPeerRaiseWindows(socket.socketDescriptor());
    // Accepted by the system: a panel is there, whether or not it answers in time. The
    // request stays in its socket, so a panel that was only busy shows its history later.
    const Clock::time_point answered = Clock::now() + kAnswerWait;
    const auto left = [answered] {
        return int(std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(answered - Clock::now())
                   .count()));
    };
    socket.write(request);
    if (!socket.waitForBytesWritten(left()))
        return Answer::Silent;
    m_requestLeft = true;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(left()))
            return Answer::Silent;
    return socket.readLine() == kDone ? Answer::Done : Answer::Silent;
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
