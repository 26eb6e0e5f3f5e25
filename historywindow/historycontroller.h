// SPDX-License-Identifier: MIT
#pragma once

// The history's controller: it stores each tick, runs the recording and the "Verlauf" window,
// and gives the panel's window the actions that reach them.

#include "backgroundrecording.h"
#include "historystore.h"
#include "tickreadings.h"
#include "workbookformat.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class EndedRecording;
class HistoryWindow;
class RecordingBadge;
class RecordingOpener;
class QAction;
class QWidget;

// What the panel adds to its window without showing anything in it: the history of every tick,
// the "Verlauf" window, the recording, and the context menu and shortcuts that reach them.
class HistoryController : public QObject {
    Q_OBJECT
public:
    // The shortcuts and the context menu work in `panel`'s window; dialogs and messages stand
    // over it; closing it shuts the history down.
    explicit HistoryController(QWidget *panel);
    ~HistoryController() override;

    // One tick's readings and the PWM setting last sent, once the tick's line work is done.
    void record(const TickReadings &readings, std::optional<int> pwm);
    // A tick made elsewhere, on the session's clock (the benchmark's day of ticks).
    void recordTick(const HistoryTick &tick);
    // The session's clock now: ms since the history began.
    std::int64_t sessionMs() const;

    void openHistory();
    void toggleRecording();
    // Starts a recording into `path` without asking, at once: its file is made on the
    // recording's writer, and a file that cannot be made comes as a message later. False when
    // the panel has shut down.
    bool startRecording(const QString &path);
    void stopRecording();
    // The port the panel was told to open ("COM3"), for a workbook's facts.
    void setPort(const QString &port);
    // "Als Arbeitsmappe speichern…" for the recording that ended into `path`: asks for the
    // workbook's name, then reads the file and saves it.
    void saveEndedRecording(const QString &path);
    // The panel closes: the history window goes, a recording ends.
    void shutDown();

    const HistoryStore &store() const { return m_store; }
    bool recording() const { return m_recording.active(); }
    QAction *historyAction() const { return m_historyAction; }
    QAction *recordingAction() const { return m_recordingAction; }
    HistoryWindow *window() const { return m_window; }
    RecordingOpener *opener() const { return m_opener; }

signals:
    // A tick was stored (and recorded, when a recording runs).
    void tickStored();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateRecordingAction();
    void updateRecordingView();
    void reportRecordingNotStarted(const QString &reason);
    void reportRecordingFailure(const QString &reason);
    void showMessage(const QString &name, const QString &title, const QString &text);
    WorkbookFacts workbookFacts() const;

    QWidget *m_panel = nullptr;
    HistoryStore m_store;
    BackgroundRecording m_recording;
    HistoryWindow *m_window = nullptr; // owned; no parent, so it is a window of its own
    QAction *m_historyAction = nullptr;
    QAction *m_recordingAction = nullptr;
    RecordingOpener *m_opener = nullptr;
    RecordingBadge *m_badge = nullptr; // in m_window
    std::chrono::steady_clock::time_point m_began = std::chrono::steady_clock::now();
    bool m_shutDown = false;
    EndedRecording *m_ended = nullptr; // in m_window
    QString m_endedPath;               // the file of the recording that ended last, while none runs
    QString m_port;
};
