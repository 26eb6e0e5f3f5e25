// SPDX-License-Identifier: MIT
#pragma once

// The panel already running for this user and display, reached through a local socket (in the
// user's runtime folder; a named pipe on Windows, see localendpoint.h): `tiny13-panel --history`
// (the desktop entry's "Verlauf") asks it to show its history instead of starting a second
// panel. Either end talks only to a process of its own user (and logon session, on Windows).

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QLocalServer;
class QLocalSocket;
class EndpointLock;

class RunningPanel : public QObject {
    Q_OBJECT
public:
    explicit RunningPanel(QObject *parent = nullptr);
    ~RunningPanel() override; // the socket goes first, then the lock: never another's socket

    enum class Claim {
        Asked,     // a running panel shows its history now: this process has nothing to do
        Listening, // none runs: this process is the panel that later requests reach
        Alone,     // no endpoint here (see localEndpoint), or another panel holds it
        Busy,      // a panel runs here but does not answer (blocked, or stopped)
    };
    // With `askForHistory`, asks the panel running here to show its history; unless one runs,
    // listens for such requests itself. A panel runs while it holds the socket's lock, which
    // it does for its whole life: its socket is never taken from it.
    Claim claim(const QString &platform, bool askForHistory);

    // What `tiny13-panel --history` says on standard error after Claim::Busy.
    const char *busyText() const;

signals:
    // Another start asked for the history window.
    void historyRequested();

private:
    enum class Answer { Done, Refused, Silent };
    Answer ask(const QString &server, const QByteArray &request);
    Claim askRunningPanel(const QString &server);
    void serve(QLocalSocket *client);

    std::unique_ptr<EndpointLock> m_lock; // held while m_server listens
    bool m_requestLeft = false;           // written into a busy panel's socket
    QLocalServer *m_server = nullptr;
};
