// SPDX-License-Identifier: MIT
#pragma once

// The panel already running for this user and display, reached through a local socket (in the
// user's runtime folder; a named pipe on Windows, see localendpoint.h): `tiny13-panel --history`
// (the desktop entry's "Verlauf") asks it to show its history instead of starting a second
// panel. Either end talks only to a process of its own user (and logon session, on Windows).

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

class RunningPanel : public QObject {
    Q_OBJECT
public:
    explicit RunningPanel(QObject *parent = nullptr);

    enum class Claim {
        Asked,     // a running panel shows its history now: this process has nothing to do
        Listening, // none answered: this process is the panel that later requests reach
        Alone,     // no endpoint here (see localEndpoint), or another panel holds it
    };
    // With `askForHistory`, asks the panel running here to show its history; unless it did,
    // listens for such requests itself, when no other panel does.
    Claim claim(const QString &platform, bool askForHistory);

signals:
    // Another start asked for the history window.
    void historyRequested();

private:
    bool ask(const QString &server, const QByteArray &request, std::chrono::milliseconds wait);
    void serve(QLocalSocket *client);

    QLocalServer *m_server = nullptr;
};
