// SPDX-License-Identifier: MIT
#include "windowsystem.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace windowsystem {
namespace {

// Runs xdotool with `args` on the test's display; its output.
bool xdotool(const QStringList &args, QString *output = nullptr) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

bool clickAt(QWidget *widget, QPoint local) {
    const QPoint at = widget->mapToGlobal(local);
    return xdotool(
        {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

bool pressKey(Qt::Key key) {
    const char *name = key == Qt::Key_Escape ? "Escape"
                       : key == Qt::Key_Home ? "Home"
                       : key == Qt::Key_End  ? "End"
                                             : nullptr;
    return name && xdotool({"key", QLatin1String(name)});
}

// The window manager's name of the window.
QString shownTitle(const QWidget *window) {
    QString name;
    xdotool({"getwindowname", QString::number(window->winId())}, &name);
    return name;
}

// The window manager finds the window among those whose title contains `title`.
bool hasTitle(const QWidget *window, const QString &title) {
    QString ids;
    return xdotool({"search", "--name", QRegularExpression::escape(title)}, &ids) &&
           ids.split(QLatin1Char('\n')).contains(QString::number(window->winId()));
}

} // namespace windowsystem
