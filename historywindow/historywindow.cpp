// SPDX-License-Identifier: MIT
#include "historywindow.h"

#include "chartpicture.h"
#include "chartviews.h"
#include "historychartwidget.h"
#include "historysaving.h"
#include "measurementreadout.h"
#include "picturesaveformat.h"
#include "savepath.h"
#include "savingprogress.h"
#include "timetexts.h"
#include "workbookformat.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <memory>

namespace {

// The buttons' texts, each with its Alt shortcut.
const QString kSaveImage = QStringLiteral("&Bild speichern…");
const QString kSaveData = QStringLiteral("&Daten speichern…");
const QString kPause = QStringLiteral("&Anhalten");
const QString kResume = QStringLiteral("&Weiter");
const QString kOwnSpan = QStringLiteral("Eigener Zeitraum");
const QString kBackToNow = QStringLiteral("Zurück zu &jetzt"); // Alt+J

// A dialog's title: the button's text without its shortcut's mark.
QString titleOf(const QString &buttonText) {
    return QString(buttonText).remove(QLatin1Char('&'));
}

// The span box as wide as the longest text it can have: "Eigener Zeitraum: …" after a zoom
// is never cut off, and the row does not move when it appears.
void fitSpanBox(QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    for (std::int64_t ms : {3'599'000LL, 86'340'000LL, 888LL * 86'400'000 + 82'800'000})
        texts << kOwnSpan + QStringLiteral(": ") + durationText(ms);
    int widest = 0;
    for (const QString &t : std::as_const(texts))
        widest = std::max(widest, box->fontMetrics().horizontalAdvance(t));
    QStyleOptionComboBox option;
    option.initFrom(box);
    const QSize content(widest, box->fontMetrics().height());
    box->setMinimumWidth(
        box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, box).width());
}

} // namespace

HistoryWindow::HistoryWindow(const HistoryStore &store, QWidget *parent)
    : QWidget(parent, Qt::Window), m_store(store) {
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(QStringLiteral("Verlauf"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tiny13-panel-256.png")));
    resize(720, 600); // fitted into the screen when shown

    m_chart = new HistoryChartWidget(store, this);
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("historyScroll"));
    m_scroll->setAccessibleName(QStringLiteral("Zeitpunkt"));
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("historySpan"));
    m_span->setAccessibleName(QStringLiteral("Zeitraum"));
    const std::pair<const char *, std::int64_t> spans[] = {
        {"1 Minute", 60'000},    {"2 Minuten", 120'000},    {"10 Minuten", 600'000},
        {"1 Stunde", 3'600'000}, {"6 Stunden", 21'600'000}, {"Ganze Sitzung", 0}};
    for (const auto &[name, ms] : spans)
        m_span->addItem(QString::fromUtf8(name), QVariant::fromValue<qlonglong>(ms));
    m_span->setCurrentIndex(1);
    fitSpanBox(m_span);
    auto *spanLabel = new QLabel(QStringLiteral("&Zeitraum:"), this);
    spanLabel->setBuddy(m_span);
    m_pause = new QPushButton(kPause, this);
    m_pause->setObjectName(QStringLiteral("pause"));
    m_pause->setCheckable(true);
    m_saveImage = new QPushButton(kSaveImage, this);
    m_saveImage->setObjectName(QStringLiteral("saveImage"));
    m_saveData = new QPushButton(kSaveData, this);
    m_saveData->setObjectName(QStringLiteral("saveData"));

    auto *buttons = m_buttons = new QHBoxLayout;
    buttons->addWidget(spanLabel);
    buttons->addWidget(m_span);
    buttons->addWidget(m_pause);
    buttons->addStretch(1);
    buttons->addWidget(m_saveImage);
    buttons->addWidget(m_saveData);
    auto *layout = m_layout = new QVBoxLayout(this);
    m_views = new ChartViews(m_chart, this);
    layout->addWidget(m_views, 1);
    // What the cursors read, under them; there only while cursors are set. Tab goes there from
    // the chart.
    auto *readout = new MeasurementReadout(m_chart, this);
    layout->addWidget(readout);
    setTabOrder(m_chart, readout);
    layout->addWidget(m_scroll);
    layout->addLayout(buttons);

    connect(m_span, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (m_span->itemData(i).toLongLong() >= 0) // not the span of one's own
            m_chart->view().setSpanMs(m_span->itemData(i).toLongLong());
    });
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) {
        m_chart->view().setPaused(paused);
        m_pause->setText(paused ? kResume : kPause);
    });
    // The chart's keys act on the chart from anywhere in the window: a scroll bar or the box
    // with the focus would take Home and End for themselves.
    for (int key : ChartView::kKeys) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, m_chart,
                [this, key] { m_chart->view().navigate(key); });
    }
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int seconds) {
        // The bar's right end is the newest tick: there the chart follows it again.
        const std::int64_t ms = m_scroll->value() == m_scroll->maximum()
                                    ? m_chart->view().sessionRange().toMs
                                    : std::int64_t(seconds) * 1000;
        if (ms != m_chart->view().visibleRange().toMs)
            m_chart->view().scrollTo(ms);
    });
    connect(m_chart, &HistoryChartWidget::viewChanged, this, &HistoryWindow::updateScrollBar);
    connect(m_chart, &HistoryChartWidget::viewChanged, this, &HistoryWindow::updateSpanBox);
    connect(m_saveImage, &QPushButton::clicked, this, &HistoryWindow::askAndSaveImage);
    connect(m_saveData, &QPushButton::clicked, this, &HistoryWindow::askAndSaveData);
    addBackToNow();
    updateScrollBar();
    setFocusProxy(m_chart);
    m_chart->setFocus();
}

void HistoryWindow::showEvent(QShowEvent *event) {
    if (!m_fitted) {
        m_fitted = true;
        fitIntoScreen();
    }
    QWidget::showEvent(event);
}

void HistoryWindow::fitIntoScreen() {
    // At a large scale factor 720 x 520 can be taller than the screen: the window then takes
    // what the screen has, less room for the window manager's frame, and starts at its top.
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame(16, 48);
    const QSize fits = size().boundedTo(available.size() - frame).expandedTo(minimumSizeHint());
    resize(fits);
    QRect wanted(pos(), fits + frame);
    if (!available.contains(wanted)) {
        wanted.moveLeft(std::clamp(wanted.left(), available.left(),
                                   std::max(available.left(), available.right() - wanted.width())));
        wanted.moveTop(std::clamp(wanted.top(), available.top(),
                                  std::max(available.top(), available.bottom() - wanted.height())));
        move(wanted.topLeft());
    }
}

void HistoryWindow::updateSpanBox() {
    // The box names the span in view: one of its own, or "Eigener Zeitraum" after a zoom.
    const std::int64_t span = m_chart->view().spanMs();
    const QSignalBlocker quiet(m_span);
    const int own = m_span->findData(QVariant::fromValue<qlonglong>(-1));
    const int known = m_span->findData(QVariant::fromValue<qlonglong>(span));
    if (known >= 0) {
        if (own >= 0)
            m_span->removeItem(own);
        m_span->setCurrentIndex(known);
        return;
    }
    const QString text =
        kOwnSpan + QStringLiteral(": ") + durationText(m_chart->view().shownSpanMs());
    if (own >= 0) {
        m_span->setItemText(own, text);
        m_span->setCurrentIndex(own);
    } else {
        m_span->addItem(text, QVariant::fromValue<qlonglong>(-1));
        m_span->setCurrentIndex(m_span->count() - 1);
    }
}

void HistoryWindow::addBanner(QWidget *banner) {
    m_layout->insertWidget(0, banner);
}

void HistoryWindow::addTool(QWidget *tool) {
    // A row of their own beneath the window's, right-aligned: the window stays narrow enough
    // for a small screen at a large scale.
    if (!m_tools) {
        m_tools = new QHBoxLayout;
        m_tools->addStretch(1);
        m_layout->addLayout(m_tools);
    }
    m_tools->addWidget(tool);
}

void HistoryWindow::addToolAfter(QWidget *anchor, QWidget *tool) {
    const int at = m_buttons->indexOf(anchor);
    m_buttons->insertWidget(at < 0 ? m_buttons->count() : at + 1, tool);
}

void HistoryWindow::addBackToNow() {
    m_backToNow = new QPushButton(kBackToNow, this);
    m_backToNow->setObjectName(QStringLiteral("backToNow"));
    m_backToNow->setToolTip(QStringLiteral("Zeigt wieder die neuesten Werte (Ende)"));
    addToolAfter(m_pause, m_backToNow);
    connect(m_backToNow, &QPushButton::clicked, this, [this] {
        m_chart->view().scrollTo(m_chart->view().sessionRange().toMs);
        m_chart->setFocus();
    });
    connect(m_chart, &HistoryChartWidget::viewChanged, this, &HistoryWindow::updateLiveControls);
    updateLiveControls();
}

void HistoryWindow::updateLiveControls() {
    const ChartView &view = m_chart->view();
    // A history that grows no more has nothing to hold and no "now" to go back to.
    m_pause->setVisible(!view.finished());
    m_backToNow->setVisible(!view.finished() && !view.paused() && view.spanMs() != 0 &&
                            !view.following());
}

void HistoryWindow::updateScrollBar() {
    // In whole seconds of the session's clock: the right edge of the visible span.
    const TimeRange session = m_chart->view().sessionRange();
    const std::int64_t span = m_chart->view().spanMs();
    const QSignalBlocker quiet(m_scroll);
    if (span == 0) {
        m_scroll->setRange(0, 0);
        m_scroll->setEnabled(false);
        return;
    }
    const int earliest = int((session.fromMs + span) / 1000);
    const int latest = int(std::max(session.toMs, session.fromMs + span) / 1000);
    m_scroll->setEnabled(latest > earliest);
    m_scroll->setRange(earliest, latest);
    m_scroll->setPageStep(int(std::max<std::int64_t>(1, span / 1000)));
    m_scroll->setSingleStep(int(std::max<std::int64_t>(1, span / 10'000)));
    m_scroll->setValue(
        m_chart->view().following() ? latest : int(m_chart->view().visibleRange().toMs / 1000));
}

bool HistoryWindow::refusesRecordingFile(const QString &path, QString *error) const {
    // Saving renames a new file over the name: the recording would lose its file.
    if (!m_isRecordingFile || !m_isRecordingFile(path))
        return false;
    if (error)
        *error = QStringLiteral("In diese Datei schreibt gerade die Aufzeichnung; bitte "
                                "einen anderen Namen wählen.");
    return true;
}

bool HistoryWindow::saveData(const QString &path, QString *error, SaveKind kind) {
    if (refusesRecordingFile(path, error))
        return false;
    HistorySaving saving(
        m_store, path, nullptr,
        kind == SaveKind::Workbook
            ? WorkbookFormat::maker(m_workbookFacts ? m_workbookFacts() : WorkbookFacts{})
            : HistorySaving::FormatMaker());
    if (m_secondsOrigin)
        saving.setOriginMs(*m_secondsOrigin);
    // The panel goes on ticking meanwhile.
    return SavingProgress(this, titleOf(kSaveData)).save(saving, error);
}

void HistoryWindow::setWorkbookFacts(std::function<WorkbookFacts()> facts) {
    m_workbookFacts = std::move(facts);
}

void HistoryWindow::setRecordingFileCheck(std::function<bool(const QString &)> isRecordingFile) {
    m_isRecordingFile = std::move(isRecordingFile);
}

bool HistoryWindow::saveImage(const QString &path, QString *error) {
    if (refusesRecordingFile(path, error))
        return false;
    const QImage picture = m_views->picture().image();
    const HistoryStore noTicks;
    HistorySaving saving(noTicks, path, nullptr, [picture](std::int64_t, std::size_t) {
        return std::make_unique<PictureSaveFormat>(picture);
    });
    return SavingProgress(this, titleOf(kSaveImage))
        .save(saving, error, QStringLiteral("Das Bild wird gespeichert…"));
}

void HistoryWindow::askAndSaveImage() {
    const QString path = QFileDialog::getSaveFileName(
        this, titleOf(kSaveImage),
        suggestedSavePath(m_views->pictureName(), QStringLiteral(".png")),
        QStringLiteral("PNG-Bilder (*.png)"));
    QString error;
    // Cancelled: no reason, no message.
    if (!path.isEmpty() && !saveImage(path, &error) && !error.isEmpty())
        QMessageBox::warning(this, titleOf(kSaveImage),
                             QStringLiteral("Das Bild lässt sich nicht in „%1“ speichern.\n%2")
                                 .arg(QDir::toNativeSeparators(path), error));
}

void HistoryWindow::askAndSaveData() {
    QString filter = kCsvFilter;
    const QString path = QFileDialog::getSaveFileName(
        this, titleOf(kSaveData),
        suggestedSavePath(QStringLiteral("Tiny13_Verlauf_"), QStringLiteral(".csv")), saveFilters(),
        &filter);
    if (!path.isEmpty())
        saveAndSay(saveChoice(path, filter), titleOf(kSaveData));
}

void HistoryWindow::saveAndSay(const SaveChoice &choice, const QString &title) {
    QString error;
    // Cancelled: no reason, no message.
    if (!saveData(choice.path, &error, choice.kind) && !error.isEmpty())
        QMessageBox::warning(this, title,
                             QStringLiteral("Die Daten lassen sich nicht in „%1“ speichern.\n%2")
                                 .arg(QDir::toNativeSeparators(choice.path), error));
}
