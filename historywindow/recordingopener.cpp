// SPDX-License-Identifier: MIT
#include "recordingopener.h"

#include "recordingreader.h"
#include "recordingwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

const QString kOpenText = QStringLiteral("Aufzeichnung öffnen…");
const QString kOpenButton = QStringLiteral("Aufzeichnung ö&ffnen…"); // Alt+F

} // namespace

RecordingOpener::RecordingOpener(QObject *parent) : QObject(parent) {
    m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (m_folder.isEmpty() || !QDir(m_folder).exists())
        m_folder = QDir::homePath();
}

RecordingOpener::~RecordingOpener() {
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

HistoryWindow *RecordingOpener::open(const QString &path, QWidget *over) {
    // A day's recording takes about half a second to read.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RecordingFile read = readRecordingFile(path);
    QApplication::restoreOverrideCursor();
    if (!read.error.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Aufzeichnung öffnen"), read.error,
                        QMessageBox::Ok, over);
        box.setObjectName(QStringLiteral("openRecordingFailure"));
        box.exec();
        return nullptr;
    }
    m_folder = QFileInfo(path).absolutePath();
    auto *window = new RecordingWindow(path, std::move(read));
    window->setAttribute(Qt::WA_DeleteOnClose);
    attachTo(window);
    m_windows.removeAll(nullptr);
    m_windows << window;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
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
    for (HistoryWindow *w : windows())
        w->close();
}
