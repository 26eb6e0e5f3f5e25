// SPDX-License-Identifier: MIT
#include "windowsystem.h"

#include "xinput.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace windowsystem {
namespace {

// Asks xdotool on the test's display; its answer.
bool ask(const QStringList &args, QString *output) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

bool clickAt(QWidget *widget, QPoint local) {
    return xinput::clickAt(widget, local);
}

bool pressKey(Qt::Key key) {
    const char *name = key == Qt::Key_Escape ? "Escape"
                       : key == Qt::Key_Home ? "Home"
                       : key == Qt::Key_End  ? "End"
                                             : nullptr;
    return name && xinput::key(QLatin1String(name));
}

// The window manager's name of the window.
QString shownTitle(const QWidget *window) {
    QString name;
    ask({"getwindowname", QString::number(window->winId())}, &name);
    return name;
}

// The window manager finds the window among those whose title contains `title`.
bool hasTitle(const QWidget *window, const QString &title) {
    QString ids;
    return ask({"search", "--name", QRegularExpression::escape(title)}, &ids) &&
           ids.split(QLatin1Char('\n')).contains(QString::number(window->winId()));
}

} // namespace windowsystem
