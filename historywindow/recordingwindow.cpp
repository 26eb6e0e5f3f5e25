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
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString when(std::int64_t wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// A replay's heading: in a colour of its own, large, so that no one takes it for the live
// chart.
QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("recordingHeading"));
    label->setTextFormat(Qt::PlainText); // a file's name is no markup
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    label->setMargin(6);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    label->setFont(font);
    const bool dark = parent->palette().color(QPalette::Window).lightness() < 128;
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, RecordingWindow::headingColour(dark));
    palette.setColor(QPalette::WindowText, dark ? QColor(255, 245, 220) : QColor(40, 30, 0));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    return label;
}

} // namespace

QColor RecordingWindow::headingColour(bool dark) {
    return dark ? QColor(110, 80, 0) : QColor(255, 214, 110);
}

RecordingWindow::RecordingWindow(const QString &path, RecordingFile read)
    : RecordingWindowData(std::move(read)), HistoryWindow(file.store), m_path(path) {
    setObjectName(QStringLiteral("recordingWindow"));
    // The file's name may hold anything: shown as every message shows text from outside.
    setWindowTitle(QStringLiteral("Aufzeichnung – %1")
                       .arg(safetext::shown(QFileInfo(path).fileName(), safetext::kShownName)));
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
    // Right above the chart, once a recording is laid over it.
    m_comparedAbout = new QLabel(this);
    m_comparedAbout->setObjectName(QStringLiteral("comparedAbout"));
    m_comparedAbout->setTextFormat(Qt::PlainText);
    m_comparedAbout->setWordWrap(true);
    m_comparedAbout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_comparedAbout->hide();
    addBanner(m_comparedAbout);
    auto *banner = new QLabel(about, this);
    banner->setObjectName(QStringLiteral("recordingAbout"));
    banner->setWordWrap(true);
    banner->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addBanner(banner);
    addBanner(heading(QStringLiteral("Aufzeichnung vom %1 – %2")
                          .arg(QDateTime::fromMSecsSinceEpoch(ticks.front().wallMs)
                                   .toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss")),
                               safetext::shown(QFileInfo(path).fileName(), safetext::kShownName)),
                      this));
    auto *workbook = new QPushButton(kSaveWorkbook, this);
    workbook->setObjectName(QStringLiteral("saveWorkbook"));
    connect(workbook, &QPushButton::clicked, this, &RecordingWindow::askAndSaveWorkbook);
    addTool(workbook);
    // With a second recording laid over it: cursor 1 on the first's moment, cursor 2 on the
    // second's, and this puts the second's on the first's.
    m_align = new QPushButton(QStringLiteral("An &Cursorn ausrichten"), this); // Alt+C
    m_align->setObjectName(QStringLiteral("alignAtCursors"));
    m_align->setToolTip(QStringLiteral("Verschiebt die zweite Aufzeichnung so, dass, was an "
                                       "Cursor 2 liegt, an Cursor 1 kommt"));
    m_align->hide();
    connect(m_align, &QPushButton::clicked, this, &RecordingWindow::alignAtCursors);
    connect(&chart()->cursors(), &ChartCursors::changed, this, &RecordingWindow::updateComparison);
    addTool(m_align);
    chart()->view().setFinished(true);
    // Saved again, its rows keep the seconds they have in the file.
    setSecondsOrigin(0);
    // The whole recording at first: it is what was opened.
    if (auto *span = findChild<QComboBox *>(QStringLiteral("historySpan"))) {
        const int whole = span->findData(QVariant::fromValue<qlonglong>(0));
        if (whole >= 0)
            span->setCurrentIndex(whole);
    }
}

void RecordingWindow::askAndSaveWorkbook() {
    // Beside the recording, under its name.
    const QFileInfo recording(m_path);
    const QString path = QFileDialog::getSaveFileName(
        this, kSaveWorkbook,
        recording.absoluteDir().filePath(recording.completeBaseName() + QStringLiteral(".xlsx")),
        kWorkbookFilter);
    if (path.isEmpty())
        return;
    const QString workbook = withEnding(path, SaveKind::Workbook);
    if (replacesSource(workbook, m_path))
        QMessageBox::warning(this, kSaveWorkbook, kReplacesSource);
    else
        saveAndSay({workbook, SaveKind::Workbook}, kSaveWorkbook);
}

void RecordingWindow::compareWith(const QString &path, RecordingFile read) {
    auto store = std::make_shared<const HistoryStore>(std::move(read.store));
    // Both from their first row: the same moment of the experiment, whenever each began.
    m_startShiftMs = file.store.ticks().front().sessionMs - store->ticks().front().sessionMs;
    const QString name = safetext::shown(QFileInfo(path).fileName(), safetext::kShownName);
    chart()->comparison().compare(store, name, m_startShiftMs);
    m_comparedPath = path;
    m_comparedWhen = QDateTime::fromMSecsSinceEpoch(store->ticks().front().wallMs)
                         .toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
    m_comparedRows = store->size();
    updateComparison();
}

void RecordingWindow::alignAtCursors() {
    const ChartCursors &cursors = chart()->cursors();
    if (!chart()->comparison().comparing() || cursors.count() < 2)
        return;
    ComparisonLayer &comparison = chart()->comparison();
    comparison.setShiftMs(comparison.shiftMs() + (*cursors.at(0) - *cursors.at(1)));
    updateComparison();
}

void RecordingWindow::updateComparison() {
    const ComparisonLayer &comparison = chart()->comparison();
    m_align->setVisible(comparison.comparing());
    m_align->setEnabled(chart()->cursors().count() == 2);
    if (!comparison.comparing())
        return;
    chart()->redraw();
    const std::int64_t moved = comparison.shiftMs() - m_startShiftMs;
    const QString aligned = moved == 0 ? QStringLiteral("an den Anfängen ausgerichtet")
                                       : QStringLiteral("um %1 s gegen die Anfänge verschoben")
                                             .arg(QLocale().toString(double(moved) / 1000, 'f', 1));
    m_comparedAbout->show();
    m_comparedAbout->setText(
        QStringLiteral("Verglichen mit „%1“ (Aufzeichnung vom %2, %3 Zeilen), in den zweiten "
                       "Farben, %4.")
            .arg(safetext::shown(
                     QDir::toNativeSeparators(QFileInfo(m_comparedPath).absoluteFilePath()),
                     safetext::kShownPath),
                 m_comparedWhen, QString::number(m_comparedRows), aligned));
}
