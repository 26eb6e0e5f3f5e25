// SPDX-License-Identifier: MIT
#pragma once

// Input as the window system delivers it, through xdotool on the test's display: clicks, drags
// and keys land where a user's would, with the window manager's focus and Qt's shortcuts.

#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QWidget>

namespace xinput {

inline bool xdotool(const QStringList &args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

inline QStringList moveTo(QWidget *widget, QPoint local) {
    const QPoint at = widget->mapToGlobal(local);
    return {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())};
}

// Clicks `button` (1 left, 3 right) at `local` in `widget`.
inline bool clickAt(QWidget *widget, QPoint local, int button = 1) {
    return xdotool(moveTo(widget, local) + QStringList{"click", QString::number(button)});
}

// Presses the left button at `from`, moves to `to` in steps, lets go there.
inline bool dragFromTo(QWidget *widget, QPoint from, QPoint to) {
    QStringList args = moveTo(widget, from) + QStringList{"mousedown", "1"};
    for (int i = 1; i <= 4; ++i)
        args += moveTo(widget, from + (to - from) * i / 4);
    return xdotool(args + QStringList{"mouseup", "1"});
}

// A key or a chord as xdotool names it: "Escape", "shift+Right", "alt+b".
inline bool key(const QString &keys) {
    return xdotool({"key", keys});
}

} // namespace xinput
