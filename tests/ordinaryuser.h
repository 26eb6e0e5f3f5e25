// SPDX-License-Identifier: MIT
#pragma once

// Runs a program as an ordinary user: as it is when the test is not root; else as the owner of
// the test's own folder when that is not root, or as nobody, through setpriv. Root passes
// every exclusive flag, permission and ownership check, so a test about identity must not run
// its subject as root.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

constexpr uid_t kNobody = 65534;

// The user that startAsOrdinaryUser runs programs as.
inline uid_t ordinaryUser() {
    if (::geteuid() != 0)
        return ::geteuid();
    const uint owner = QFileInfo(QCoreApplication::applicationDirPath()).ownerId();
    return owner != 0 && owner != uint(-2) ? uid_t(owner) : kNobody;
}

// Whether the programs run as another user than the test (root's tests run them so).
inline bool runsAsAnotherUser() {
    return ::geteuid() == 0;
}

inline QStringList ordinaryUserCommand(const QString &program, const QStringList &args) {
    if (!runsAsAnotherUser())
        return QStringList{program} + args;
    const QString user = QString::number(ordinaryUser());
    return QStringList{"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--",
                       program} +
           args;
}

// Starts `program` with `args` as an ordinary user on `process`.
inline void startAsOrdinaryUser(QProcess &process, const QString &program,
                                const QStringList &args) {
    const QStringList command = ordinaryUserCommand(program, args);
    process.start(command.first(), command.mid(1));
}

// Whether that user may run `program` at all (a build tree that only root may enter).
inline bool ordinaryUserMayRun(const QString &program) {
    QProcess p;
    startAsOrdinaryUser(p, "test", {"-x", program});
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
