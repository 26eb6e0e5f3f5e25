// SPDX-License-Identifier: MIT
#pragma once

// Dialogs answered as a user does, from within their own loops: the next popup or modal
// dialog, a file dialog given a path.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#ifdef Q_OS_WIN
#include "windowsystem.h"
#endif

#include <functional>
#include <memory>

// Runs `act` on the first popup menu or modal dialog that opens, from within its own loop.
inline void whenOpen(std::function<bool()> act) {
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (act())
            timer->deleteLater();
    });
    timer->start(20);
}

// Answers the next file dialog (to save or to open) with `path`.
inline void answerFileDialog(const QString &path) {
    auto tries = std::make_shared<int>(0);
    whenOpen([path, tries] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        // The dialog loads its folder on its own time and may put its suggested name back into
        // its name box: type ours there, as a user does, and accept once it holds it (or give
        // up after a while, so a fault fails the test instead of hanging it).
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
#ifdef Q_OS_WIN
        // Windows' own dialog, which the QFileDialog only stands for.
        if (!name)
            return windowsystem::answerFileDialog(path);
#endif
        if (!name)
            return false;
        name->setText(path);
        if (dialog->selectedFiles() != QStringList{path} && ++*tries < 100)
            return false;
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
}
