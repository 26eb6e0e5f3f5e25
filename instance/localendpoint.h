// SPDX-License-Identifier: MIT
#pragma once

// Where the running panel listens on this system, and who is at the other end of a connection:
// a socket in the user's own runtime folder on Linux, a named pipe on Windows.

#include <QString>

struct LocalEndpoint {
    QString server; // for QLocalServer::listen and QLocalSocket::connectToServer
    QString lock;   // the lock file that makes two starts at once take turns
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
