// SPDX-License-Identifier: MIT
#pragma once

// Where the running panel listens on this system, and who is at the other end of a connection:
// a socket in the user's own runtime folder on Linux, a named pipe on Windows.

#include <QString>

#include <memory>

class QLockFile;

struct LocalEndpoint {
    QString server; // for QLocalServer::listen and QLocalSocket::connectToServer
    QString lock;   // the name of its EndpointLock
};

// Held by the panel that listens at the endpoint for its whole life, and let go by the system
// when that process ends, however it ends: while it is held, a panel runs there, and its
// endpoint is never taken from it. A lock file beside the socket on Linux; on Windows a named
// mutex of the logon session, which leaves nothing behind a panel that was killed.
class EndpointLock {
public:
    explicit EndpointLock(const LocalEndpoint &endpoint);
    ~EndpointLock();
    EndpointLock(const EndpointLock &) = delete;
    EndpointLock &operator=(const EndpointLock &) = delete;

    enum class State { Taken, Held, Failed };
    State take();

private:
    QString m_name;
    std::unique_ptr<QLockFile> m_file; // Linux
    void *m_mutex = nullptr;           // Windows
};

// The endpoint for this user on the display (the session, on Windows) of `platform`, Qt's
// platform name; empty where there is no display, or no place that only this user controls.
LocalEndpoint localEndpoint(const QString &platform);

// Whether the process at the other end of a connected local socket (its descriptor) runs as
// this user, and on Windows in this logon session.
bool peerIsOurs(qintptr descriptor);

// The server at the other end may bring its window to the front: Windows lets only the
// foreground process, this one, give that away. Elsewhere nothing to do.
void letPeerRaiseWindows(qintptr descriptor);
