// SPDX-License-Identifier: MIT
#pragma once

// Runs a program as an ordinary user: as it is when the test is not root, else as nobody
// through setpriv. Root passes every exclusive flag, permission and ownership check, so a test
// about identity must not run its subject as root.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

constexpr uid_t kNobody = 65534;

// Whether the program runs as another user than the test (root's tests run it as nobody).
inline bool runsAsNobody() {
    return ::geteuid() == 0;
}

// Starts `program` with `args` as an ordinary user on `process`.
inline void startAsOrdinaryUser(QProcess &process, const QString &program,
                                const QStringList &args) {
    if (!runsAsNobody()) {
        process.start(program, args);
        return;
    }
    process.start("setpriv", QStringList{"--reuid=" + QString::number(kNobody),
                                         "--regid=" + QString::number(kNobody), "--clear-groups",
                                         "--", program} +
                                 args);
}
