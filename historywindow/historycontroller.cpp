// SPDX-License-Identifier: MIT
#include "historycontroller.h"

#include "endedrecording.h"
#include "historychartwidget.h"
#include "historysaving.h"
#include "historywindow.h"
#include "recordingbadge.h"
#include "recordingopener.h"
#include "recordingworkbook.h"
#include "savekind.h"
#include "savepath.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSysInfo>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

// Takes each tick into the store, passes it on to the background recording and tells the open
// window's chart by a signal. Two actions, shared by the panel and the history window, open that
// window and start or stop the recording. What the recording reports comes back through its
// signals and ends in updateRecordingView, which sets badge, banner and title from the recording's
// state. Closing the panel runs shutDown; the m_shutDown it sets keeps windows, recordings and
// dialogs from starting anew.
const QString kStartText = QStringLiteral("Aufzeichnung starten…");
const QString kStopText = QStringLiteral("Aufzeichnung beenden");
// One budget for the recording's writer and the saves together, not for each.
constexpr std::chrono::seconds kShutDownWait{3};

} // namespace

HistoryController::HistoryController(QWidget *panel) : QObject(panel), m_panel(panel) {
    m_historyAction = new QAction(QStringLiteral("Verlauf…"), this);
    m_historyAction->setObjectName(QStringLiteral("historyAction"));
    m_historyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_recordingAction = new QAction(kStartText, this);
    m_recordingAction->setObjectName(QStringLiteral("recordingAction"));
    m_recordingAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // A widget's actions show nowhere unless it asks for it; their shortcuts work in its window.
    // Its context menu, from the background, the labels and the bar, is made of them; the text
    // boxes and scroll bars keep their own menus.
    panel->addAction(m_historyAction);
    panel->addAction(m_recordingAction);
    panel->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Seen before the panel's own close handler closes the port.
    panel->installEventFilter(this);
    connect(m_historyAction, &QAction::triggered, this, &HistoryController::openHistory);
    connect(m_recordingAction, &QAction::triggered, this, &HistoryController::toggleRecording);
    connect(&m_recording, &BackgroundRecording::failed, this,
            &HistoryController::reportRecordingFailure);
    connect(&m_recording, &BackgroundRecording::notStarted, this,
            &HistoryController::reportRecordingNotStarted);
    connect(&m_recording, &BackgroundRecording::rowWritten, this,
            &HistoryController::updateRecordingView);
    connect(&m_recording, &BackgroundRecording::diskStateChanged, this,
            &HistoryController::updateRecordingView);
    m_opener = new RecordingOpener(this);
}

// The window has no parent to delete it, so it is deleted here, in the body: its callbacks use
// m_recording, which is destroyed after the body has run.
HistoryController::~HistoryController() {
    m_recording.stop();
    delete m_window;
}

// Taken from the steady clock, so setting the computer's time neither moves the session's time
// back nor makes it jump.
std::int64_t HistoryController::sessionMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_began)
        .count();
}

// The tick gets both clocks: the date and time of day, and the session's milliseconds.
void HistoryController::record(const TickReadings &readings, std::optional<int> pwm) {
    recordTick(makeHistoryTick(readings, pwm, QDateTime::currentMSecsSinceEpoch(), sessionMs()));
}

// The order matters: the tick is stored first, the recording gets it as the store holds it, and
// the signal comes last, so a chart that redraws on it finds the tick in place.
void HistoryController::recordTick(const HistoryTick &tick) {
    m_store.append(tick);
    m_recording.append(m_store.ticks().back());
    emit tickStored();
}

bool HistoryController::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_panel && event->type() == QEvent::Close)
        shutDown();
    // The close event is only watched, not consumed: the base class returns false and the panel
    // handles it as usual.
    return QObject::eventFilter(watched, event);
}

// The window is made at the first call and kept; later calls bring the same one back to the front,
// even after the user has closed it.
void HistoryController::openHistory() {
    if (m_shutDown)
        return;
    if (!m_window) {
        m_window = new HistoryWindow(m_store);
        m_window->setRecordingFileCheck(
            [this](const QString &path) { return m_recording.writesTo(path); });
        m_window->setWorkbookFacts([this] { return workbookFacts(); });
        // The same two actions again, since an action's shortcut works only in windows that have
        // it among their widgets' actions.
        m_window->addAction(m_historyAction);
        m_window->addAction(m_recordingAction);
        connect(this, &HistoryController::tickStored, m_window->chart(),
                &HistoryChartWidget::showNewTicks);
        m_opener->attachTo(m_window);
        m_badge = new RecordingBadge(m_window);
        m_window->addBanner(m_badge);
        m_ended = new EndedRecording(m_window);
        connect(m_ended, &EndedRecording::workbookWanted, this,
                &HistoryController::saveEndedRecording);
        m_window->addBanner(m_ended);
        // A recording may have begun or ended before there was a window to show it.
        updateRecordingView();
    }
    // Clears just the minimized bit, so a maximized window comes back maximized.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Whether to stop or to ask for a file is decided by the recording's state, not the action's text.
// The dialog runs an event loop of its own, so ticks, and even the panel's closing, can happen
// before it returns.
void HistoryController::toggleRecording() {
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

bool HistoryController::startRecording(const QString &path) {
    if (m_shutDown)
        return false;
    m_recording.start(path, sessionMs());
    // Forgotten at the start already: should this recording fail to start, the banner of the one
    // before does not come back.
    m_endedPath.clear();
    updateRecordingAction();
    return true;
}

void HistoryController::reportRecordingNotStarted(const QString &reason) {
    // The action's text was set to stopping when the recording was begun, so it is set anew here.
    updateRecordingAction();
    // Not modal: it comes while the panel polls on, perhaps long after the start.
    showMessage(QStringLiteral("recordingNotStarted"), kStartText,
                QStringLiteral("Die Aufzeichnung in „%1“ lässt sich nicht starten.\n%2")
                    .arg(QDir::toNativeSeparators(m_recording.path()), reason));
}

// The path is noted before the stop and only while a recording is active, so another call, such as
// shutDown's after the user has stopped it, keeps the path of the one that ended.
void HistoryController::stopRecording() {
    if (m_recording.active())
        m_endedPath = m_recording.path();
    m_recording.stop();
    updateRecordingAction();
}

void HistoryController::setPort(const QString &port) {
    m_port = port;
}

// The port is an empty string until setPort has been called.
WorkbookFacts HistoryController::workbookFacts() const {
    return {QSysInfo::machineHostName(), m_port};
}

// Refuses while the last recording's writer is still busy, as the file would lack its final rows.
// After that it asks for a name and turns the file into a workbook, with its dialogs over the
// history window if there is one, else over the panel.
void HistoryController::saveEndedRecording(const QString &path) {
    if (m_shutDown || path.isEmpty())
        return;
    QWidget *over = m_window ? static_cast<QWidget *>(m_window) : m_panel;
    if (!m_recording.lastDone()) {
        QMessageBox::information(over, kSaveWorkbook,
                                 QStringLiteral("Die Aufzeichnung schreibt noch ihre letzten "
                                                "Zeilen in „%1“ (der Datenträger antwortet "
                                                "nicht); bitte gleich noch einmal versuchen.")
                                     .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // Beside the recording, under its name.
    const QFileInfo recording(path);
    // completeBaseName drops only the last ending: "Messung.1.csv" suggests "Messung.1.xlsx" in
    // the same folder.
    const QString chosen = QFileDialog::getSaveFileName(
        over, kSaveWorkbook,
        recording.absoluteDir().filePath(recording.completeBaseName() + QStringLiteral(".xlsx")),
        kWorkbookFilter);
    // Checked again, since the panel can close while the dialog is open.
    if (chosen.isEmpty() || m_shutDown)
        return;
    const QString workbook = withEnding(chosen, SaveKind::Workbook);
    QString error;
    // A failure that gives no reason is passed over without a message.
    if (!saveRecordingWorkbook(path, workbook, workbookFacts(), over, &error) && !error.isEmpty())
        QMessageBox::warning(over, kSaveWorkbook,
                             QStringLiteral("Die Aufzeichnung lässt sich nicht als Arbeitsmappe "
                                            "in „%1“ speichern.\n%2")
                                 .arg(QDir::toNativeSeparators(workbook), error));
}

// To be called after each start, stop or failure: the action's text is set even without a window,
// the rest only with one.
void HistoryController::updateRecordingAction() {
    m_recordingAction->setText(m_recording.active() ? kStopText : kStartText);
    updateRecordingView();
}

// Runs with each row written as well, so it has to stay cheap. Without a window it does nothing;
// openHistory calls it once the badge and the banner exist.
void HistoryController::updateRecordingView() {
    if (!m_window)
        return;
    const QString path = m_recording.active() ? m_recording.path() : QString();
    m_badge->showRecording(path, m_recording.rowsWritten(), m_recording.waitsForDisk());
    // At most one of badge and banner gets a path: while a recording runs the banner gets an empty
    // one and hides, afterwards the badge does. Before the first recording both are empty.
    m_ended->showEnded(path.isEmpty() ? m_endedPath : QString());
    m_window->setWindowTitle(RecordingBadge::windowTitle(path));
}

// The path is set before the update, which hands it to the banner, so the rows already written can
// still be saved as a workbook.
void HistoryController::reportRecordingFailure(const QString &reason) {
    m_endedPath = m_recording.path(); // its rows up to the failure
    updateRecordingAction();
    showMessage(QStringLiteral("recordingFailure"), QStringLiteral("Aufzeichnung beendet"),
                QStringLiteral("Die Aufzeichnung in „%1“ ist beendet.\n%2\nDie Zeilen bis dahin "
                               "stehen in der Datei, soweit es sie noch gibt. Die Anzeige läuft "
                               "weiter.")
                    .arg(QDir::toNativeSeparators(m_recording.path()), reason));
}

void HistoryController::showMessage(const QString &name, const QString &title,
                                    const QString &text) {
    // Not modal: the message waits for the user while the panel polls on.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, m_panel);
    box->setObjectName(name);
    // Nothing keeps a pointer to the box; it deletes itself when closed, or goes with the panel.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// Sets the flag first, so that dialogs returning during the steps below start nothing. Saves are
// cancelled before the wait for the recording, which gives them that time to wind up, and are
// waited for last.
void HistoryController::shutDown() {
    m_shutDown = true;
    // Fixed before any waiting, so the time the recording takes is taken off what the saves get.
    const auto deadline = std::chrono::steady_clock::now() + kShutDownWait;
    // A save's dialog in its first step (an ended recording being read) stops that too.
    if (m_window)
        for (QProgressDialog *p :
             m_window->findChildren<QProgressDialog *>(QStringLiteral("savingData")))
            p->cancel();
    HistorySaving::cancelAll(); // its file is dropped meanwhile
    // Goes through stopRecording rather than the recording itself, so path, action and banner are
    // brought up to date too.
    stopRecording();
    m_opener->closeAll();
    if (m_window)
        m_window->close();
    // The program ends soon after, whatever the disk does: a writer still waiting for it then
    // is left behind, and says what it leaves.
    const auto left = m_recording.finish(kShutDownWait);
    updateRecordingAction();
    for (const BackgroundRecording::Unwritten &u : left)
        std::fputs(qPrintable(QStringLiteral("tiny13-panel: %1 Zeilen der Aufzeichnung in „%2“ "
                                             "ließen sich nicht mehr schreiben: der "
                                             "Datenträger antwortet nicht.\n")
                                  .arg(u.rows)
                                  .arg(QDir::toNativeSeparators(u.path))),
                   stderr);
    // If the recording took 1 s of the 3 s, the saves get 2 s; if it used them up, the difference
    // can fall just below zero and max makes it 0.
    const auto rest = std::max(std::chrono::milliseconds(0),
                               std::chrono::duration_cast<std::chrono::milliseconds>(
                                   deadline - std::chrono::steady_clock::now()));
    for (const HistorySaving::Unfinished &u : HistorySaving::finishAll(rest)) {
        const QString path = QDir::toNativeSeparators(u.path);
        // An empty temporary name means no begun file is left behind; otherwise the message names
        // the one that stays on the disk.
        std::fputs(
            qPrintable(u.temporary.isEmpty()
                           ? QStringLiteral("tiny13-panel: Die Daten wurden nicht in „%1“ "
                                            "gespeichert: das Panel wurde beim Speichern "
                                            "geschlossen. Eine ältere Datei dort bleibt, wie sie "
                                            "war.\n")
                                 .arg(path)
                           : QStringLiteral("tiny13-panel: Die Daten ließen sich nicht mehr in "
                                            "„%1“ speichern: der Datenträger antwortet nicht. "
                                            "Eine ältere Datei dort bleibt, wie sie war; die "
                                            "angefangene „%2“ bleibt liegen.\n")
                                 .arg(path, QDir::toNativeSeparators(u.temporary))),
            stderr);
    }
}
