// SPDX-License-Identifier: MIT
#pragma once

// Dialogs answered as a user does, from within their own loops: the next popup or modal
// dialog, a file dialog given a path, a message box of a given name.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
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

// Answers the next file dialog (to save or to open) with `path`, and with `filter` chosen
// among its filters when one is given.
inline void answerFileDialog(const QString &path, const QString &filter = QString()) {
    auto tries = std::make_shared<int>(0);
    auto typedInto = std::make_shared<QPointer<QFileDialog>>();
    auto typed = std::make_shared<bool>(false);
    whenOpen([path, filter, tries, typedInto, typed] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
#ifdef Q_OS_WIN
        // Windows' own dialog, answered: done once it has gone, cancelled if it stays.
        if (*typed) {
            if (!*typedInto || dialog != *typedInto)
                return true;
            if (++*tries < 250)
                return false;
            windowsystem::pressKey(Qt::Key_Escape);
            return true;
        }
#endif
        if (!dialog)
            return false;
        if (!filter.isEmpty() && dialog->selectedNameFilter() != filter) {
            dialog->selectNameFilter(filter);
            if (dialog->selectedNameFilter() != filter && ++*tries < 100)
                return false;
        }
        // The dialog loads its folder on its own time and may put its suggested name back into
        // its name box: type ours there, as a user does, and accept once it holds it (or give
        // up after a while, so a fault fails the test instead of hanging it).
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
#ifdef Q_OS_WIN
        // Windows' own dialog, which the QFileDialog only stands for: typed into once in front.
        if (!name) {
            *typed = windowsystem::answerFileDialog(path);
            *typedInto = dialog;
            return false;
        }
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

// Accepts the next message box named `name`, its text kept in `said` (which must outlive it).
inline void acceptMessageBox(const QString &name, QString &said) {
    whenOpen([name, &said] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->objectName() != name)
            return false;
        said = box->text();
        box->accept();
        return true;
    });
}
