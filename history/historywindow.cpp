// SPDX-License-Identifier: MIT
#include "historywindow.h"

#include "historychartwidget.h"
#include "historycsv.h"
#include "savepath.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Builds a window around the chart, which holds the view; the scroll bar and the span box only
// steer it. Their changes go to the chart, and its viewChanged comes back through
// updateScrollBar(), which moves the bar with its signals blocked so that the two do not drive
// each other in a circle. For saving, the ask methods get a path and show any failure, while
// saveImage() and saveData() write through a QSaveFile and can be called without a dialog. The two
// texts here serve as button labels and dialog titles alike.
const QString kSaveImage = QStringLiteral("Bild speichern…");
const QString kSaveData = QStringLiteral("Daten speichern…");

} // namespace

HistoryWindow::HistoryWindow(const HistoryStore &store, QWidget *parent)
    : QWidget(parent, Qt::Window), m_store(store) {
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("Verlauf"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tiny13-panel-256.png")));
    resize(720, 520);

    m_chart = new HistoryChartWidget(store, this);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("historyScroll"));
    m_scroll->setAccessibleName(QStringLiteral("Zeitpunkt"));
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("historySpan"));
    m_span->setAccessibleName(QStringLiteral("Zeitraum"));
    // Each span in ms, kept as the entry's data; 0 is the whole session, for which
    // updateScrollBar() turns the bar off.
    const std::pair<const char *, std::int64_t> spans[] = {
        {"1 Minute", 60'000},    {"2 Minuten", 120'000},    {"10 Minuten", 600'000},
        {"1 Stunde", 3'600'000}, {"6 Stunden", 21'600'000}, {"Ganze Sitzung", 0}};
    for (const auto &[name, ms] : spans)
        m_span->addItem(QString::fromUtf8(name), QVariant::fromValue<qlonglong>(ms));
    // The span box is not connected yet, so the chart does not hear of this choice: its own
    // starting span has to be the same 120,000 ms.
    m_span->setCurrentIndex(1);
    auto *spanLabel = new QLabel(QStringLiteral("Zeitraum:"), this);
    spanLabel->setBuddy(m_span);
    m_saveImage = new QPushButton(kSaveImage, this);
    m_saveImage->setObjectName(QStringLiteral("saveImage"));
    m_saveData = new QPushButton(kSaveData, this);
    m_saveData->setObjectName(QStringLiteral("saveData"));

    auto *buttons = m_buttons = new QHBoxLayout;
    buttons->addWidget(spanLabel);
    buttons->addWidget(m_span);
    buttons->addStretch(1);
    buttons->addWidget(m_saveImage);
    buttons->addWidget(m_saveData);
    auto *layout = m_layout = new QVBoxLayout(this);
    layout->addWidget(m_chart, 1);
    layout->addWidget(m_scroll);
    layout->addLayout(buttons);

    connect(m_span, &QComboBox::currentIndexChanged, this,
            [this](int i) { m_chart->setSpanMs(m_span->itemData(i).toLongLong()); });
    // Whole seconds cannot name the newest tick exactly: with it at 125,400 ms the bar ends at
    // 125, which taken literally would stop the chart 400 ms short of it.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int seconds) {
        // The bar's right end is the newest tick: there the chart follows it again.
        const std::int64_t ms = m_scroll->value() == m_scroll->maximum()
                                    ? m_chart->sessionRange().toMs
                                    : std::int64_t(seconds) * 1000;
        if (ms != m_chart->visibleRange().toMs)
            m_chart->scrollTo(ms);
    });
    connect(m_chart, &HistoryChartWidget::viewChanged, this, &HistoryWindow::updateScrollBar);
    connect(m_saveImage, &QPushButton::clicked, this, &HistoryWindow::askAndSaveImage);
    connect(m_saveData, &QPushButton::clicked, this, &HistoryWindow::askAndSaveData);
    // Fits the bar to the store as it stands now, without waiting for a first viewChanged.
    updateScrollBar();
}

// Goes in at the top, so a banner added later stands above the earlier ones. The layout makes the
// widget a child of this window.
void HistoryWindow::addBanner(QWidget *banner) {
    m_layout->insertWidget(0, banner);
}

void HistoryWindow::addTool(QWidget *tool) {
    m_buttons->addWidget(tool);
}

void HistoryWindow::updateScrollBar() {
    // In whole seconds of the session's clock: the right edge of the visible span.
    const TimeRange session = m_chart->sessionRange();
    const std::int64_t span = m_chart->spanMs();
    // setRange() and setValue() can both emit valueChanged, which would scroll the chart in answer
    // to its own signal. The blocker lifts itself on each return, the early one included.
    const QSignalBlocker quiet(m_scroll);
    if (span == 0) {
        m_scroll->setRange(0, 0);
        m_scroll->setEnabled(false);
        return;
    }
    // The bar's value is the right edge of the view, so it cannot start before one full span: a
    // session from 0 to 600,000 ms seen through 120,000 ms gives a bar from 120 to 600.
    const int earliest = int((session.fromMs + span) / 1000);
    // A session shorter than the span gets the same number at both ends: 30,000 ms seen through
    // 120,000 ms gives 120 and 120, and the bar is disabled.
    const int latest = int(std::max(session.toMs, session.fromMs + span) / 1000);
    m_scroll->setEnabled(latest > earliest);
    m_scroll->setRange(earliest, latest);
    // A page is one span and a step a tenth of it: 120 s and 12 s for two minutes. The floor of 1
    // keeps the bar movable for spans too short to give a whole second.
    m_scroll->setPageStep(int(std::max<std::int64_t>(1, span / 1000)));
    m_scroll->setSingleStep(int(std::max<std::int64_t>(1, span / 10'000)));
    // Set after the range, because setValue() clamps to the range in force. A chart that follows
    // is put at the very end, where the handler above keeps it following.
    m_scroll->setValue(m_chart->following() ? latest : int(m_chart->visibleRange().toMs / 1000));
}

bool HistoryWindow::saveImage(const QString &path, QString *error) {
    QSaveFile file(path);
    const QPixmap image = m_chart->grab();
    // The order matters: commit() runs only once the PNG is written. If a step before it fails,
    // the file is dropped with the QSaveFile and one already at `path` stays as it was.
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool HistoryWindow::saveData(const QString &path, QString *error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The first tick is the origin given to each row. An empty store still makes a file, holding
    // only what fileStart() returns.
    const std::int64_t origin = m_store.empty() ? 0 : m_store.ticks().front().sessionMs;
    // The whole session is put together in memory and written in one go, so a long one needs room
    // for all its text at once.
    QByteArray bytes = historycsv::fileStart();
    for (const HistoryTick &t : m_store.ticks())
        bytes += historycsv::row(t, origin);
    // A short write counts as a failure and leaves the file uncommitted, so `path` does not end up
    // with half a session.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void HistoryWindow::askAndSaveImage() {
    const QString path = QFileDialog::getSaveFileName(
        this, kSaveImage,
        suggestedSavePath(QStringLiteral("Tiny13_Verlauf_"), QStringLiteral(".png")),
        QStringLiteral("PNG-Bilder (*.png)"));
    QString error;
    // An empty path means the dialog was cancelled, which is no error. Both texts go in with a
    // single arg() call, so a "%2" within the path is not taken for a placeholder.
    if (!path.isEmpty() && !saveImage(path, &error))
        QMessageBox::warning(this, kSaveImage,
                             QStringLiteral("Das Bild lässt sich nicht in „%1“ speichern (%2).")
                                 .arg(QDir::toNativeSeparators(path), error));
}

void HistoryWindow::askAndSaveData() {
    // The store is read only after the dialog has closed, so ticks stored while it stood open are
    // in the file too.
    const QString path = QFileDialog::getSaveFileName(
        this, kSaveData,
        suggestedSavePath(QStringLiteral("Tiny13_Verlauf_"), QStringLiteral(".csv")),
        QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"));
    QString error;
    if (!path.isEmpty() && !saveData(path, &error))
        QMessageBox::warning(this, kSaveData,
                             QStringLiteral("Die Daten lassen sich nicht in „%1“ speichern (%2).")
                                 .arg(QDir::toNativeSeparators(path), error));
}
