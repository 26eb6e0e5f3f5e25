// SPDX-License-Identifier: MIT
#include "panelhistory.h"

#include "historywindow.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QWidget>

namespace {

// Keeps the session's ticks and passes each one on, in a fixed order: into the store, from there
// to the recording, then to the window if there is one, and last to whoever listens to recorded().
// Two actions, shared by the panel, its context menu and the history window, open that window and
// start or stop the recording. The recording's state is asked from m_recording.active() and not
// kept a second time, so the action's text is refreshed after each start, stop or failure.
// shutDown() ends the recording and bars the window and the file dialog from starting anything
// more.
const QString kStartText = QStringLiteral("Aufzeichnung starten…");
const QString kStopText = QStringLiteral("Aufzeichnung beenden");

} // namespace

PanelHistory::PanelHistory(QWidget *panel) : QObject(panel), m_panel(panel) {
    m_historyAction = new QAction(QStringLiteral("Verlauf…"), this);
    m_historyAction->setObjectName(QStringLiteral("historyAction"));
    m_historyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_recordingAction = new QAction(kStartText, this);
    m_recordingAction->setObjectName(QStringLiteral("recordingAction"));
    m_recordingAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // A widget's actions show nowhere unless it asks for it; their shortcuts work in its window.
    panel->addAction(m_historyAction);
    panel->addAction(m_recordingAction);
    connect(m_historyAction, &QAction::triggered, this, &PanelHistory::openHistory);
    connect(m_recordingAction, &QAction::triggered, this, &PanelHistory::toggleRecording);
    connect(&m_recording, &RecordingThread::failed, this, &PanelHistory::reportRecordingFailure);
}

// The window has no parent that would delete it, and it holds a reference to m_store, so it must
// go before the members do.
PanelHistory::~PanelHistory() {
    m_recording.stop();
    delete m_window;
}

// Counted on the steady clock, so setting the system time does not shift the ticks against each
// other.
std::int64_t PanelHistory::sessionMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_began)
        .count();
}

void PanelHistory::record(const TickReadings &readings, std::optional<int> pwm) {
    recordTick(makeHistoryTick(readings, pwm, QDateTime::currentMSecsSinceEpoch(), sessionMs()));
}

void PanelHistory::recordTick(const HistoryTick &tick) {
    m_store.append(tick);
    // Taken back from the store and not from `tick`, because append() may have raised its session
    // time: file and chart then agree.
    m_recording.append(m_store.ticks().back());
    if (m_window)
        m_window->ticked();
    emit recorded();
}

// The actions belong to this object, so they outlive the menu, which is gone when exec() returns.
void PanelHistory::showContextMenu(const QPoint &globalPos) {
    QMenu menu(m_panel);
    menu.addAction(m_historyAction);
    menu.addAction(m_recordingAction);
    menu.exec(globalPos);
}

void PanelHistory::openHistory() {
    if (m_shutDown)
        return;
    if (!m_window) {
        // Made at the first opening and then kept. It reads the store, so ticks from before it was
        // opened are there too.
        m_window = new HistoryWindow(m_store);
        // Shortcuts work in the window of the widget that holds the action, so this window needs
        // the actions as well as the panel.
        m_window->addAction(m_historyAction);
        m_window->addAction(m_recordingAction);
    }
    // show() alone would leave a minimized window minimized.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void PanelHistory::toggleRecording() {
    if (m_recording.active()) {
        stopRecording();
        return;
    }
    const QString suggested = suggestedSavePath(QStringLiteral("Tiny13_"), QStringLiteral(".csv"));
    const QString path = QFileDialog::getSaveFileName(
        m_panel, kStartText, suggested, QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"));
    if (path.isEmpty() || m_shutDown) // cancelled, or the panel closed meanwhile
        return;
    startRecording(path);
}

bool PanelHistory::startRecording(const QString &path) {
    QString error;
    // The session time of the start is on the same clock as the ticks that record() makes.
    const bool started = m_recording.start(path, sessionMs(), &error);
    // Called before the message, which blocks: the action shows the right text while the warning
    // is open.
    updateRecordingAction();
    if (!started)
        QMessageBox::warning(
            m_panel, kStartText,
            QStringLiteral("Die Aufzeichnung in „%1“ lässt sich nicht starten.\n%2")
                .arg(QDir::toNativeSeparators(path), error));
    return started;
}

void PanelHistory::stopRecording() {
    m_recording.stop();
    updateRecordingAction();
}

void PanelHistory::updateRecordingAction() {
    m_recordingAction->setText(m_recording.active() ? kStopText : kStartText);
}

void PanelHistory::reportRecordingFailure(const QString &reason) {
    updateRecordingAction();
    // Not modal: the message waits for the user while the panel polls on.
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Aufzeichnung beendet"),
        QStringLiteral("Die Aufzeichnung in „%1“ ist beendet.\n%2\nDie Zeilen bis dahin stehen "
                       "in der Datei, soweit es sie noch gibt. Die Anzeige läuft weiter.")
            .arg(QDir::toNativeSeparators(m_recording.path()), reason),
        QMessageBox::Ok, m_panel);
    box->setObjectName(QStringLiteral("recordingFailure"));
    // The box frees itself when the user closes it; if the panel goes first, it is deleted as the
    // panel's child.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void PanelHistory::shutDown() {
    // Set first: a file dialog still open in toggleRecording() finds it on return and starts
    // nothing.
    m_shutDown = true;
    stopRecording();
    if (m_window)
        m_window->close();
}
