// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"
#include "measurementcycle.h"
#include "recordingthread.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class HistoryWindow;
class QAction;
class QPoint;
class QWidget;

// What the panel adds to its window without showing anything in it: the history of every tick,
// the "Verlauf" window, the recording, and the context menu and shortcuts that reach them.
class PanelHistory : public QObject {
    Q_OBJECT
public:
    // The shortcuts work in `panel`'s window; dialogs and messages stand over it.
    explicit PanelHistory(QWidget *panel);
    ~PanelHistory() override;

    // One tick's readings and the PWM setting last sent, once the tick's line work is done.
    void record(const TickReadings &readings, std::optional<int> pwm);
    // A tick made elsewhere, on the session's clock (the benchmark's day of ticks).
    void recordTick(const HistoryTick &tick);
    // The session's clock now: ms since the history began.
    std::int64_t sessionMs() const;

    void showContextMenu(const QPoint &globalPos);
    void openHistory();
    void toggleRecording();
    // Starts a recording into `path` without asking; false (and a message) when it fails.
    bool startRecording(const QString &path);
    void stopRecording();
    // The panel closes: the history window goes, a recording ends.
    void shutDown();

    const HistoryStore &store() const { return m_store; }
    bool recording() const { return m_recording.active(); }
    QAction *historyAction() const { return m_historyAction; }
    QAction *recordingAction() const { return m_recordingAction; }
    HistoryWindow *window() const { return m_window; }

signals:
    // A tick was stored (and recorded, when a recording runs).
    void recorded();

private:
    void updateRecordingAction();
    void reportRecordingFailure(const QString &reason);

    QWidget *m_panel = nullptr;
    HistoryStore m_store;
    RecordingThread m_recording;
    HistoryWindow *m_window = nullptr; // owned; no parent, so it is a window of its own
    QAction *m_historyAction = nullptr;
    QAction *m_recordingAction = nullptr;
    std::chrono::steady_clock::time_point m_began = std::chrono::steady_clock::now();
    bool m_shutDown = false;
};
