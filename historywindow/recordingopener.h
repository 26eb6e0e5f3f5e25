// SPDX-License-Identifier: MIT
#pragma once

// "Aufzeichnung öffnen…": a recording's file chosen in a dialog and shown in a window of its
// own, or, for a file that is no recording, a message naming the line that does not fit.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class HistoryWindow;
class QWidget;

class RecordingOpener : public QObject {
    Q_OBJECT
public:
    explicit RecordingOpener(QObject *parent = nullptr);
    ~RecordingOpener() override; // the windows it opened go with it

    // Gives `window` the button "Aufzeichnung öffnen…" and its shortcut, Ctrl+O.
    void attachTo(HistoryWindow *window);
    // Opens the recording at `path` in a window of its own and shows it; on failure a message
    // over `over` says why, and it returns null.
    HistoryWindow *open(const QString &path, QWidget *over);
    // Asks for a file over `over`, then opens it.
    void askAndOpen(QWidget *over);
    // The windows opened and still open.
    QList<HistoryWindow *> windows() const;
    void closeAll();

private:
    QList<QPointer<HistoryWindow>> m_windows;
    QString m_folder; // where the dialog starts: the last file's folder once there was one
};
