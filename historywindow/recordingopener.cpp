// SPDX-License-Identifier: MIT
#include "recordingopener.h"

#include "recordingreading.h"
#include "recordingwindow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Lets the user pick a recording, reads it without blocking the window thread and shows the result
// in a window or a message. open() starts a Read and lists it in m_reads; its finished signal
// leads to finish(), which takes the result, lets drop() clear the read away and then branches on
// the outcome. Cancelling, closeAll() and the destructor go through drop() too. An opened window
// gets the same button and shortcut, so further recordings can be opened from it.
const QString kOpenText = QStringLiteral("Aufzeichnung öffnen…");
const QString kOpenButton = QStringLiteral("Aufzeichnung ö&ffnen…"); // Alt+F
const QString kTitle = QStringLiteral("Aufzeichnung öffnen");
constexpr std::chrono::milliseconds kProgressAfter = 500ms;
constexpr std::chrono::milliseconds kProgressEvery = 100ms;

} // namespace

// One read and what shows it.
struct RecordingOpener::Read {
    explicit Read(const QString &path) : reading(path) {}
    RecordingReading reading;
    QPointer<QWidget> over;
    QPointer<QProgressDialog> progress; // gone with `over`, should that close first
};

RecordingOpener::RecordingOpener(QObject *parent) : QObject(parent) {
    m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty path must be caught by itself, since QDir takes it for the working directory, which
    // exists.
    if (m_folder.isEmpty() || !QDir(m_folder).exists())
        m_folder = QDir::homePath();
}

RecordingOpener::~RecordingOpener() {
    // The loop runs over a copy, because drop() removes the entry from m_reads.
    for (const std::shared_ptr<Read> &read : QList(m_reads))
        drop(read);
    // Windows closed and deleted earlier have left null pointers here, and deleting null does
    // nothing.
    for (const QPointer<HistoryWindow> &w : std::as_const(m_windows))
        delete w.data();
}

void RecordingOpener::attachTo(HistoryWindow *window) {
    auto *button = new QPushButton(kOpenButton, window);
    button->setObjectName(QStringLiteral("openRecording"));
    auto *action = new QAction(kOpenText, window);
    action->setShortcut(QKeySequence::Open);
    window->addAction(action);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::triggered, this, [this, window] { askAndOpen(window); });
    window->addTool(button);
}

void RecordingOpener::open(const QString &path, QWidget *over) {
    auto read = std::make_shared<Read>(path);
    read->over = over;
    // A large file takes seconds, a stalled disk for ever: the window thread never waits.
    read->progress = new QProgressDialog(QStringLiteral("Die Aufzeichnung wird gelesen…"),
                                         QStringLiteral("Abbrechen"), 0, 1000, over);
    read->progress->setObjectName(QStringLiteral("readingRecording"));
    read->progress->setWindowTitle(kTitle);
    read->progress->setWindowModality(Qt::WindowModal);
    // Reaching 1000 would otherwise reset and hide the dialog; drop() is what takes it away.
    read->progress->setAutoReset(false);
    read->progress->setAutoClose(false);
    read->progress->setMinimumDuration(int(kProgressAfter.count()));
    read->progress->setValue(0);
    connect(read->progress, &QProgressDialog::canceled, this, [this, read] { drop(read); });
    auto *ticker = new QTimer(read->progress);
    connect(ticker, &QTimer::timeout, read->progress, [read] {
        // A progress of 0.25 becomes 250 of the dialog's 1000 steps.
        if (read->progress)
            read->progress->setValue(int(read->reading.progress() * 1000));
    });
    // Not before: QProgressDialog would show itself early on its own estimate of the time left.
    QTimer::singleShot(kProgressAfter, ticker, [ticker] { ticker->start(kProgressEvery); });
    m_reads << read;
    // Queued: the read's end drops it, which is not to happen within its own signal.
    connect(
        &read->reading, &RecordingReading::finished, this,
        [this, weak = std::weak_ptr(read)] {
            // The weak pointer keeps the connection from owning the Read that holds its sender,
            // and a read already gone by now is passed over.
            if (const std::shared_ptr<Read> read = weak.lock())
                finish(read);
        },
        Qt::QueuedConnection);
    read->reading.start();
}

// Ends a read at whatever point it is. The dialog is deleted later, not at once, since its own
// canceled signal may be what led here.
void RecordingOpener::drop(const std::shared_ptr<Read> &read) {
    read->reading.cancel();
    m_reads.removeAll(read);
    if (read->progress) {
        read->progress->hide();
        read->progress->deleteLater();
    }
}

void RecordingOpener::finish(const std::shared_ptr<Read> &read) {
    // The result is taken out first, as drop() cancels the reading. `read` itself stays valid to
    // the end, held by the caller.
    RecordingFile file = read->reading.take();
    const QPointer<QWidget> over = read->over;
    drop(read);
    if (file.cancelled)
        return;
    if (!file.error.isEmpty()) {
        auto *box =
            new QMessageBox(QMessageBox::Warning, kTitle, file.error, QMessageBox::Ok, over.data());
        box->setObjectName(QStringLiteral("openRecordingFailure"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        emit refused(file.error);
        return;
    }
    const QString path = read->reading.path();
    // Only a file that could be read moves the dialog's starting folder.
    m_folder = QFileInfo(path).absolutePath();
    auto *window = new RecordingWindow(path, std::move(file));
    window->setAttribute(Qt::WA_DeleteOnClose);
    attachTo(window);
    // Closed windows delete themselves and leave null entries, which go before the new one is
    // added.
    m_windows.removeAll(nullptr);
    m_windows << window;
    window->show();
    window->raise();
    window->activateWindow();
    emit opened(window);
}

void RecordingOpener::askAndOpen(QWidget *over) {
    const QString path = QFileDialog::getOpenFileName(
        over, kOpenText, m_folder, QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"));
    if (!path.isEmpty())
        open(path, over);
}

QList<HistoryWindow *> RecordingOpener::windows() const {
    QList<HistoryWindow *> open;
    for (const QPointer<HistoryWindow> &w : m_windows)
        if (w)
            open << w.data();
    return open;
}

void RecordingOpener::closeAll() {
    for (const std::shared_ptr<Read> &read : QList(m_reads))
        drop(read);
    for (HistoryWindow *w : windows())
        w->close();
}
