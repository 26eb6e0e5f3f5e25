// SPDX-License-Identifier: MIT
#pragma once

// "Aufzeichnung öffnen…": a recording's file chosen in a dialog, read on a thread of its own
// (the panel goes on ticking, a progress dialog with "Abbrechen" shows after half a second)
// and shown in a window of its own, or, for a file that is no recording, a message naming the
// line that does not fit.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class HistoryWindow;
class QWidget;

class RecordingOpener : public QObject {
    Q_OBJECT
public:
    explicit RecordingOpener(QObject *parent = nullptr);
    ~RecordingOpener() override; // the windows it opened go with it, its reads are dropped

    // Gives `window` the button "Aufzeichnung öffnen…" and its shortcut, Ctrl+O.
    void attachTo(HistoryWindow *window);
    // Starts reading the recording at `path` and returns at once; then opens it in a window of
    // its own and shows it (opened()), or a message over `over` says why (refused()).
    void open(const QString &path, QWidget *over);
    // Asks for a file over `over`, then opens it.
    void askAndOpen(QWidget *over);
    // The windows opened and still open.
    QList<HistoryWindow *> windows() const;
    // Closes them, and drops the reads still running.
    void closeAll();
    // Reads started and neither done nor cancelled.
    int readsRunning() const { return int(m_reads.size()); }

signals:
    void opened(HistoryWindow *window);
    void refused(const QString &message);

private:
    struct Read;
    void finish(const std::shared_ptr<Read> &read);
    void drop(const std::shared_ptr<Read> &read);

    QList<QPointer<HistoryWindow>> m_windows;
    QList<std::shared_ptr<Read>> m_reads;
    QString m_folder; // where the dialog starts: the last file's folder once there was one
};
