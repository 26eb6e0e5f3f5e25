// SPDX-License-Identifier: MIT
#include "recordingwindow.h"

#include "historychartwidget.h"
#include "savekind.h"
#include "shown.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Sets up a history window over a recording that has already been read, and saves it as a workbook
// on request. The constructor moves the file into the base RecordingWindowData first, so that
// HistoryWindow can refer to its store, then adds the banner and the button and marks the chart's
// view as finished. The button leads to askAndSaveWorkbook(), which settles the target and hands
// the saving to saveAndSay().
QString when(std::int64_t wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

RecordingWindow::RecordingWindow(const QString &path, RecordingFile read)
    : RecordingWindowData(std::move(read)), HistoryWindow(file.store), m_path(path) {
    setObjectName(QStringLiteral("recordingWindow"));
    // The file's name may hold anything: shown as every message shows text from outside.
    setWindowTitle(QStringLiteral("Aufzeichnung – %1")
                       .arg(safetext::shown(QFileInfo(path).fileName(), safetext::kShownName)));
    // front() and back() below need at least one tick, so the recording must not be empty.
    const std::vector<HistoryTick> &ticks = file.store.ticks();
    QString about =
        QStringLiteral("„%1“: %2 Zeilen, %3 bis %4. Nur zum Ansehen: die Datei "
                       "bleibt, wie sie ist.")
            .arg(safetext::shown(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                                 safetext::kShownPath))
            .arg(ticks.size())
            .arg(when(ticks.front().wallMs), when(ticks.back().wallMs));
    if (file.cutShort)
        about += QStringLiteral("\nDie Datei endet mitten in einer Zeile (nach einem Absturz "
                                "oder auf einem vollen Datenträger): diese Zeile fehlt, die "
                                "Zeilen davor sind vollständig.");
    auto *banner = new QLabel(about, this);
    banner->setObjectName(QStringLiteral("recordingAbout"));
    banner->setWordWrap(true);
    banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addBanner(banner);
    auto *workbook = new QPushButton(kSaveWorkbook, this);
    workbook->setObjectName(QStringLiteral("saveWorkbook"));
    connect(workbook, &QPushButton::clicked, this, &RecordingWindow::askAndSaveWorkbook);
    addTool(workbook);
    chart()->view().setFinished(true);
    // Saved again, its rows keep the seconds they have in the file.
    setSecondsOrigin(0);
    // The whole recording at first: it is what was opened.
    if (auto *span = findChild<QComboBox *>(QStringLiteral("historySpan"))) {
        // The entry with the value 0 stands for the whole recording; findData() gives -1 when
        // there is none, and the span then stays as it was.
        const int whole = span->findData(QVariant::fromValue<qlonglong>(0));
        if (whole >= 0)
            span->setCurrentIndex(whole);
    }
}

void RecordingWindow::askAndSaveWorkbook() {
    // Beside the recording, under its name.
    const QFileInfo recording(m_path);
    // For "run.2.csv" the dialog suggests "run.2.xlsx", as completeBaseName() cuts only the last
    // ending.
    const QString path = QFileDialog::getSaveFileName(
        this, kSaveWorkbook,
        recording.absoluteDir().filePath(recording.completeBaseName() + QStringLiteral(".xlsx")),
        kWorkbookFilter);
    if (path.isEmpty())
        return;
    // The ending is settled before the comparison, so that the name compared with the recording is
    // the one handed on for saving.
    const QString workbook = withEnding(path, SaveKind::Workbook);
    if (replacesSource(workbook, m_path))
        QMessageBox::warning(this, kSaveWorkbook, kReplacesSource);
    else
        saveAndSay({workbook, SaveKind::Workbook}, kSaveWorkbook);
}
