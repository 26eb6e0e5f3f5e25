// SPDX-License-Identifier: MIT
#pragma once

// The window system as a user meets it: a click and a key as it delivers them to whichever
// window is there (on X11 through xdotool, as tests/xinput.h drives it; on Windows through
// SendInput), and a window's title as it shows it (the window manager's on X11, the window's
// own text on Windows: the taskbar's, Alt+Tab's).

#include <QPoint>
#include <QString>

class QWidget;

namespace windowsystem {

// A left click at `local` in `widget`.
bool clickAt(QWidget *widget, QPoint local);
// A press of `key`: Escape, Home or End; false for another.
bool pressKey(Qt::Key key);
// The title the system shows for `window`.
QString shownTitle(const QWidget *window);
// Whether the system shows `window` with a title that contains `title`.
bool hasTitle(const QWidget *window, const QString &title);

#ifdef Q_OS_WIN
// Types `path` into the name box of the system's own file dialog (to save or to open) that
// this program has in front, over what it holds, and presses Enter, as a user does; false
// while no such dialog is in front.
bool answerFileDialog(const QString &path);
#endif

} // namespace windowsystem
