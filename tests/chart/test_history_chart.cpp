// SPDX-License-Identifier: MIT
// The history window as a plotter, in real windows under Xvfb: the PWM line's own pixels where
// ADC3 lies under it, the band after the board stops answering, the hatched one where no tick
// was taken in a recording opened again, the pause holding the picture while ticks go on
// (however often it is drawn again), "jetzt" inside the plot on the screen, a saved picture's
// size and title line, the span box after a zoom, Home and End moving the chart wherever the
// focus was, the window within the screen, and "jetzt" clear of the legend and the other texts
// early in a session.
#include "characteristicplot.h"
#include "characteristicwidget.h"
#include "chartlegend.h"
#include "chartpicture.h"
#include "chartpixels.h"
#include "chartprobe.h"
#include "chartstyle.h"
#include "charttexts.h"
#include "chartviews.h"
#include "displaysettings.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "historycsv.h"
#include "historywindow.h"
#include "panelonsim.h"
#include "recordingreader.h"
#include "recordingwindow.h"
#include "windowsystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QStringList kModelBoard{"--seed", "7"};
constexpr std::int64_t kTickMs = 1100;

// `count` ticks 1100 ms apart from `wallMs`, each answered with these counts unless `silent`
// says it was not; the first `afterMs` after the store's last.
void fill(
    HistoryStore &store, int count, int adc2, int adc3, int freq, int pwm,
    std::function<bool(int)> silent = [](int) { return false; }, std::int64_t afterMs = kTickMs) {
    const std::int64_t start = store.empty() ? 0 : store.ticks().back().sessionMs + afterMs;
    const std::int64_t wall = QDateTime(QDate(2026, 12, 22), QTime(9, 0)).toMSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        TickReadings r;
        if (!silent(i)) {
            r.adc2 = adc2;
            r.adc3 = adc3;
            r.freq = freq;
        }
        const std::int64_t ms = start + i * kTickMs;
        store.append(makeHistoryTick(r, pwm, wall + ms, ms));
    }
}

// A history window on a store of `ticks` steady ticks (PWM 128, ADC3 under it at sensitivity
// 1), shown; `more` adds ticks before the window opens.
struct StoreWindow {
    explicit StoreWindow(int ticks, std::function<void(HistoryStore &)> more = {}) {
        fill(store, ticks, 200, 513, 1000, 128);
        if (more)
            more(store);
        window = std::make_unique<HistoryWindow>(store);
        probe = ChartProbe::addTo(window->chart());
    }
    bool show() {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    HistoryChartWidget *chart() const { return window->chart(); }
    HistoryStore store;
    std::unique_ptr<HistoryWindow> window;
    ChartProbe *probe = nullptr;
};

// The panel on the model board, polling, with its history window open.
HistoryWindow *openPolling(PanelOnSim &panel) {
    if (!panel.ready())
        return nullptr;
    panel.pressOpenCom();
    panel.history->openHistory();
    HistoryWindow *window = panel.history->window();
    return QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

int pixelsOf(const QImage &image, QRectF area, const QColor &colour) {
    int n = 0;
    for (int x = int(area.left()) + 1; x < int(area.right()); ++x)
        for (int y = int(area.top()) + 1; y < int(area.bottom()); ++y)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Pixels of text in `area` of `image`: dark and grey, as the palette's text on its base (the
// grid is lighter, the lines are coloured).
int inkOf(const QImage &image, QRectF area) {
    int n = 0;
    for (int x = std::max(0, int(area.left())); x < std::min(image.width(), int(area.right())); ++x)
        for (int y = std::max(0, int(area.top())); y < std::min(image.height(), int(area.bottom()));
             ++y) {
            const QColor c = image.pixelColor(x, y);
            n += c.lightness() < 110 && c.hslSaturation() < 60;
        }
    return n;
}

// The window resized by `dw` and back, as a user drags its edge: the chart is drawn again at
// its own size.
bool resizeAndBack(QWidget &window, int dw) {
    const QSize size = window.size();
    window.resize(size + QSize(dw, 0));
    if (!QTest::qWaitFor([&] { return window.size() == size + QSize(dw, 0); }, 5000))
        return false;
    window.resize(size);
    return QTest::qWaitFor([&] { return window.size() == size; }, 5000);
}

// Where `image` in `area` is nearer `ink` than `ground`, cut to where it is: a text's shape.
QImage shapeOf(const QImage &image, QRect area, const QColor &ink, const QColor &ground) {
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    QRect inked;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (distance(c, ink) < distance(c, ground))
                inked |= QRect(x, y, 1, 1);
        }
    QImage shape(inked.size(), QImage::Format_Mono);
    for (int y = 0; y < inked.height(); ++y)
        for (int x = 0; x < inked.width(); ++x) {
            const QColor c = image.pixelColor(inked.left() + x, inked.top() + y);
            shape.setPixel(x, y, distance(c, ink) < distance(c, ground));
        }
    return shape;
}

// `text` as the chart writes a label: in its font and text colour on the bands' shade.
QImage labelShape(const HistoryChartWidget *chart, const QString &text) {
    const ChartStyle style(chart->palette());
    const QFontMetrics fm(chart->font());
    QImage image(fm.horizontalAdvance(text) + 8, fm.height() + 4, QImage::Format_RGB32);
    image.fill(style.gap);
    QPainter p(&image);
    p.setFont(chart->font());
    p.setPen(style.text);
    p.drawText(QPointF(4, 2 + fm.ascent()), text);
    p.end();
    return shapeOf(image, image.rect(), style.text, style.gap);
}

// How much of two shapes agree, laid on each other at their best within a pixel (a text drawn
// at a fraction of a pixel): 1 for the same, less the more pixels differ.
double likeness(const QImage &a, const QImage &b) {
    if (a.isNull() || b.isNull() || std::abs(a.width() - b.width()) > 2 ||
        std::abs(a.height() - b.height()) > 2)
        return 0;
    const int w = std::max(a.width(), b.width()), h = std::max(a.height(), b.height());
    const auto at = [](const QImage &i, int x, int y) {
        return x >= 0 && y >= 0 && x < i.width() && y < i.height() && i.pixelIndex(x, y);
    };
    double best = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int differ = 0;
            for (int y = -1; y <= h; ++y)
                for (int x = -1; x <= w; ++x)
                    differ += at(a, x, y) != at(b, x + dx, y + dy);
            best = std::max(best, 1 - double(differ) / (w * h));
        }
    return best;
}

// Columns of `area` with at least one pixel of `colour`.
int columnsWith(const QImage &image, QRectF area, const QColor &colour) {
    int columns = 0;
    for (int x = int(area.left()) + 1; x < int(area.right()); ++x)
        for (int y = std::max(0, int(area.top())); y < std::min(image.height(), int(area.bottom()));
             ++y)
            if (image.pixelColor(x, y) == colour) {
                ++columns;
                break;
            }
    return columns;
}

// The line of `colour` in `area`: its pixels down each column that has it, the median.
int thickness(const QImage &image, QRectF area, const QColor &colour) {
    std::vector<int> runs;
    for (int x = int(area.left()) + 1; x < int(area.right()); ++x) {
        int run = 0;
        for (int y = int(area.top()) + 1; y < int(area.bottom()); ++y)
            run += image.pixelColor(x, y) == colour;
        if (run)
            runs.push_back(run);
    }
    if (runs.empty())
        return 0;
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    return runs[runs.size() / 2];
}

// A line in a grey picture along `row` from `left` to `right`, as a reader of the print tells it
// from the others: how thick it is, and the lengths of its dashes and gaps (none when solid),
// rounded to two pixels.
QString strokeOf(const QImage &grey, double row, double left, double right) {
    const auto inked = [&grey](int x, int y) {
        return y >= 0 && y < grey.height() && qGray(grey.pixel(x, y)) < 160;
    };
    const int y0 = int(std::lround(row));
    std::vector<int> thick;
    QString pattern;
    int run = 0;
    bool on = inked(int(left), y0);
    std::vector<int> runs;
    for (int x = int(left); x < int(right); ++x) {
        int t = 0;
        for (int dy = -8; dy <= 8; ++dy)
            t += inked(x, y0 + dy);
        if (t)
            thick.push_back(t);
        if ((t > 0) == on) {
            ++run;
            continue;
        }
        runs.push_back(run);
        run = 1;
        on = t > 0;
    }
    std::sort(thick.begin(), thick.end());
    QStringList parts{QStringLiteral("%1 px").arg(thick.empty() ? 0 : thick[thick.size() / 2])};
    // Whole runs only: the first and the last may be cut by the ends.
    std::vector<int> lengths;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i)
        lengths.push_back((runs[i] + 1) / 2 * 2);
    std::vector<int> seen;
    for (int l : lengths)
        if (std::find(seen.begin(), seen.end(), l) == seen.end())
            seen.push_back(l);
    std::sort(seen.begin(), seen.end());
    for (int l : seen)
        parts << QString::number(l);
    return parts.join(QLatin1Char(' '));
}

// The label column left of `lane` (device pixels of `image`): the heights of its runs of rows
// with ink, each run one label unless labels run into each other.
std::vector<int> labelRuns(const QImage &image, QRectF lane, double labelHeight, double bottom) {
    const double dpr = image.devicePixelRatio();
    const int top = int((lane.top() - labelHeight / 2) * dpr);
    const int end = int(std::min(bottom, lane.bottom() + labelHeight / 2) * dpr);
    const int right = int((lane.left() - 4) * dpr);
    std::vector<int> runs;
    int run = 0;
    for (int y = std::max(0, top); y < std::min(end, image.height()); ++y) {
        bool ink = false;
        for (int x = 0; x < right && !ink; ++x)
            ink = image.pixelColor(x, y).lightness() < 128;
        if (ink) {
            ++run;
        } else if (run) {
            runs.push_back(run);
            run = 0;
        }
    }
    if (run)
        runs.push_back(run);
    return runs;
}

// The program's settings as they are stored: its file on Linux, read as a file of its format;
// on Windows its registry key.
std::unique_ptr<QSettings> storedSettings() {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(DisplaySettings::kOrganization),
                                       QString::fromLatin1(DisplaySettings::kApplication));
#else
    return std::make_unique<QSettings>(DisplaySettings::location(), QSettings::IniFormat);
#endif
}

} // namespace

class TestHistoryChart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The settings of a run of their own, not the user's.
#ifdef Q_OS_WIN
        // The registry of the run's own wine prefix, which holds none yet.
        QVERIFY2(storedSettings()->allKeys().isEmpty(), qPrintable(DisplaySettings::location()));
#else
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY2(DisplaySettings::location().startsWith(m_config.path()),
                 qPrintable(DisplaySettings::location()));
#endif
    }
    void pwmLineSeenOverAdc3();
    void bandAfterTheBoardStops();
    void lanesKeepTheirRangeThroughASilence();
    void missedTicksShadedInTheReplay();
    void pauseHoldsThePicture();
    void pauseHoldsItsTicksAtEveryDrawing();
    void nowLabelStaysInThePlot_data();
    void nowLabelStaysInThePlot();
    void nowLabelClearOfTheTexts_data();
    void nowLabelClearOfTheTexts();
    void savedPictureHasItsSizeAndTitle();
    void mouseMovesOnlyItsMarker();
    void wholeSessionDrawsTicksThatShow();
    void spanBoxSaysWhatIsShown();
    void homeAndEndMoveTheChart();
    void windowFitsTheScreen();
    void legendShowsAndHidesSeries();
    void adc3ShowsBesidePwm();
    void pictureIsLightOnADarkScreen();
    void greyPrintTellsTheSeriesApart();
    void pictureHasNoNowLine();
    void largeDisplayIsRemembered();
    void dataLinesScaleWithTheScreen();
    void axisLabelsStandApart();
    void spanBoxShowsItsWholeText();
    void characteristicView();

private:
    QTemporaryDir m_config;
};

void TestHistoryChart::pwmLineSeenOverAdc3() {
    // At sensitivity 1 ADC3 settles on PWM/255 of 5 V: 128 gives 513 counts, the same pixel row.
    StoreWindow shown(100);
    QVERIFY(shown.show());
    const QImage image = shown.chart()->grab().toImage();
    const QRectF adc3 = shown.probe->lane(1);
    const ChartStyle style(shown.chart()->palette());
    const int pwm = pixelsOf(image, adc3, style.lineColour(Series::Pwm));
    const int red = pixelsOf(image, adc3, style.lineColour(Series::Adc3));
    // 100 ticks of the 2 minutes: 110 s of the lane's width. The dashes show about half of
    // both lines.
    const double drawn = adc3.width() * 110 / 120;
    QVERIFY2(pwm > drawn / 3, qPrintable(QStringLiteral("%1 PWM pixels").arg(pwm)));
    QVERIFY2(red > drawn / 5, qPrintable(QStringLiteral("%1 ADC3 pixels").arg(red)));
}

void TestHistoryChart::bandAfterTheBoardStops() {
    PanelOnSim panel(kModelBoard);
    HistoryWindow *window = openPolling(panel);
    QVERIFY(window);
    HistoryController *history = panel.history;
    QVERIFY(QTest::qWaitFor([&] { return history->store().size() >= 4; }, 10000));
    HistoryChartWidget *chart = window->chart();
    const ChartProbe *probe = ChartProbe::addTo(chart);
    const std::int64_t lastAnswer = history->store().ticks().back().sessionMs;
    panel.sim.killNow();
    const std::size_t atStop = history->store().size();
    QVERIFY(QTest::qWaitFor([&] { return history->store().size() >= atStop + 4; }, 20000));
    QCOMPARE(answerOf(history->store().ticks().back()), Answer::None);
    QTest::qWait(100); // the repaint of the last tick

    // Shaded from the first silent tick on, in every lane, up to now.
    const QImage image = chart->grab().toImage();
    const ChartScale scale(chart->view().visibleRange(), {}, probe->plot());
    const double from = scale.x(lastAnswer) + 1.5 * (scale.x(kTickMs) - scale.x(0));
    const double to = scale.x(history->store().ticks().back().sessionMs) - 2;
    QVERIFY2(to - from > 10, qPrintable(QStringLiteral("%1 to %2").arg(from).arg(to)));
    const QColor base = chart->palette().color(QPalette::Base);
    for (int lane = 0; lane < 3; ++lane) {
        const QRectF r = probe->lane(lane);
        const QRectF inside(QPointF(from, r.center().y() - 5), QPointF(to, r.center().y() + 5));
        const int shaded = int(inside.width() * inside.height()) - pixelsOf(image, inside, base);
        QVERIFY2(shaded > inside.width() * inside.height() * 0.8,
                 qPrintable(QStringLiteral("lane %1: %2 of %3 pixels shaded")
                                .arg(lane)
                                .arg(shaded)
                                .arg(inside.width() * inside.height())));
        // Beyond now nothing is shaded: the axis is not reached there.
    }
    const QRectF after = probe->lane(0).adjusted(to + 20, 0, 0, 0);
    if (after.width() > 10) {
        const QRectF strip(after.left(), after.center().y() - 5, after.width(), 10);
        QVERIFY(pixelsOf(image, strip, base) > strip.width() * strip.height() * 0.8);
    }
}

void TestHistoryChart::lanesKeepTheirRangeThroughASilence() {
    // 100 answers, then four minutes without: the minute in view holds no reading at all.
    StoreWindow shown(
        100, [](HistoryStore &store) { fill(store, 220, 0, 0, 0, 128, [](int) { return true; }); });
    shown.window->findChild<QComboBox *>(QStringLiteral("historySpan"))->setCurrentIndex(0);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    QVERIFY(chart->view().visibleRange().fromMs > 100 * kTickMs);
    chart->grab();
    const ValueRange freq = shown.probe->range(2);
    QVERIFY2(freq.low <= 1000 && freq.high >= 1000 && freq.high - freq.low <= 20,
             qPrintable(QStringLiteral("%1 to %2").arg(freq.low).arg(freq.high)));
}

void TestHistoryChart::missedTicksShadedInTheReplay() {
    // A recording: 20 answers, 20 ticks without one, 35 s in which the window stood still, 25
    // answers; written as the panel writes it, opened again as the user opens it.
    HistoryStore recorded;
    fill(recorded, 20, 200, 513, 1000, 128);
    fill(recorded, 20, 0, 0, 0, 128, [](int) { return true; });
    const std::int64_t lastSilent = recorded.ticks().back().sessionMs;
    fill(
        recorded, 25, 200, 513, 1000, 128, [](int) { return false; }, 35'000);
    const std::int64_t firstAfter = recorded.ticks()[40].sessionMs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eingefroren.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray bytes = historycsv::fileStart();
        for (const HistoryTick &t : recorded.ticks())
            bytes += historycsv::row(t, 0);
        QCOMPARE(file.write(bytes), bytes.size());
    }
    RecordingFile read = readRecordingFile(path);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    RecordingWindow window(path, std::move(read));
    HistoryChartWidget *chart = window.chart();
    const ChartProbe *probe = ChartProbe::addTo(chart);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage image = chart->grab().toImage();
    const ChartScale scale(chart->view().visibleRange(), {}, probe->plot());
    QVERIFY2(scale.x(0) >= probe->plot().left() - 1, "the whole recording in view");

    // Each stretch a lane's middle strip, a pixel in from its ends: no answer shaded whole, the
    // missed ticks hatched, no line across either.
    const ChartStyle style(chart->palette());
    const QColor base = chart->palette().color(QPalette::Base);
    const double period = scale.x(kTickMs) - scale.x(0);
    const double silentFrom = scale.x(20 * kTickMs) + 2, silentTo = scale.x(lastSilent) - 2;
    const double missedFrom = scale.x(lastSilent) + 2, missedTo = scale.x(firstAfter) - 2;
    QVERIFY2(missedTo - missedFrom > 25 * period,
             qPrintable(QStringLiteral("%1 to %2").arg(missedFrom).arg(missedTo)));
    for (int lane = 0; lane < 3; ++lane) {
        const QRectF r = probe->lane(lane);
        const QRectF silent(QPointF(silentFrom, r.center().y() - 5),
                            QPointF(silentTo, r.center().y() + 5));
        const QRectF missed(QPointF(missedFrom, r.top() + 6), QPointF(missedTo, r.bottom() - 6));
        const double area = missed.width() * missed.height();
        const int hatched = pixelsOf(image, missed, style.gap);
        const int clear = pixelsOf(image, missed, base);
        QVERIFY2(pixelsOf(image, silent, style.gap) > silent.width() * silent.height() * 0.8,
                 qPrintable(QStringLiteral("lane %1: no answer not shaded").arg(lane)));
        QVERIFY2(hatched > area * 0.05 && hatched < area * 0.5 && clear > area * 0.4,
                 qPrintable(QStringLiteral("lane %1: %2 hatched, %3 clear of %4 pixels")
                                .arg(lane)
                                .arg(hatched)
                                .arg(clear)
                                .arg(area)));
        QCOMPARE(colouredColumns(image, missed), 0);
    }

    // Over each stretch its label, and not the other's.
    const QFontMetrics fm(chart->font());
    const auto labelAt = [&](double from, double to) {
        const int width = fm.horizontalAdvance(QStringLiteral("keine Antwort")) +
                          fm.horizontalAdvance(QStringLiteral("keine Messung"));
        const QRect area(int((from + to - width) / 2), int(probe->plot().top()) + 1, width,
                         fm.height());
        return shapeOf(image, area, style.text, style.gap);
    };
    const QImage messung = labelShape(chart, QStringLiteral("keine Messung"));
    const QImage antwort = labelShape(chart, QStringLiteral("keine Antwort"));
    const QImage overMissed = labelAt(missedFrom - 2, missedTo + 2);
    const QImage overSilent = labelAt(silentFrom - 2, silentTo + 2);
    QVERIFY2(likeness(overMissed, messung) > 0.8 && likeness(overMissed, antwort) < 0.5,
             qPrintable(QStringLiteral("%1 like \"keine Messung\", %2 like \"keine Antwort\"")
                            .arg(likeness(overMissed, messung))
                            .arg(likeness(overMissed, antwort))));
    QVERIFY2(likeness(overSilent, antwort) > 0.8 && likeness(overSilent, messung) < 0.5,
             qPrintable(QStringLiteral("%1 like \"keine Antwort\", %2 like \"keine Messung\"")
                            .arg(likeness(overSilent, antwort))
                            .arg(likeness(overSilent, messung))));
}

void TestHistoryChart::pauseHoldsThePicture() {
    QTemporaryDir dir;
    PanelOnSim panel(kModelBoard);
    HistoryWindow *window = openPolling(panel);
    QVERIFY(window);
    HistoryController *history = panel.history;
    QVERIFY(history->startRecording(dir.filePath(QStringLiteral("a.csv"))));
    QVERIFY(QTest::qWaitFor([&] { return history->store().size() >= 3; }, 10000));

    auto *pause = window->findChild<QPushButton *>(QStringLiteral("pause"));
    QVERIFY(pause);
    QCOMPARE(pause->text(), QStringLiteral("&Anhalten"));
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("&Weiter"));
    QTest::qWait(50);
    const QImage held = window->chart()->grab().toImage();
    const QImage heldPicture = ChartPicture(*window->chart()).image();
    const std::size_t atPause = history->store().size();
    // Ticks, the history and the recording go on.
    QVERIFY(QTest::qWaitFor([&] { return history->store().size() >= atPause + 2; }, 10000));
    QVERIFY(history->recording());
    QTest::qWait(50);
    QCOMPARE(window->chart()->grab().toImage(), held);
    // Drawn again, and as a picture, it still ends at the pause.
    QVERIFY(resizeAndBack(*window, 50));
    QVERIFY2(window->chart()->grab().toImage() == held,
             "the paused chart, drawn again, shows ticks after the pause");
    QVERIFY2(ChartPicture(*window->chart()).image() == heldPicture,
             "the paused chart's picture shows ticks after the pause");

    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("&Anhalten"));
    QVERIFY(window->chart()->view().following());
    QCOMPARE(window->chart()->view().sessionRange().toMs,
             history->store().ticks().back().sessionMs);
    QVERIFY(window->chart()->grab().toImage() != held);
}

void TestHistoryChart::pauseHoldsItsTicksAtEveryDrawing() {
    // 30 ticks at 1 V, paused; then ticks at 4.9 V. Whatever draws the chart again (a resize, a
    // zoom, a picture), and at every look, it shows none of those that came after the pause.
    StoreWindow shown(30);
    QVERIFY(shown.show());
    HistoryWindow &window = *shown.window;
    HistoryChartWidget *chart = shown.chart();
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pause")), Qt::LeftButton);
    QVERIFY(chart->view().paused());
    const QImage held = chart->grab().toImage();
    const QRectF screenLane = shown.probe->lane(0);
    const QImage heldPicture = ChartPicture(*chart).image();
    const QRectF pictureLane = shown.probe->laneOnDevice(0);
    // The ADC2 line's pixels in the upper half of its lane, where only a tick of the pause's
    // 4.9 V goes; on the screen and in a picture (in its own colours).
    const auto high = [&](const QImage &image, bool picture) {
        QRectF lane = picture ? pictureLane : screenLane;
        lane.setBottom(lane.center().y());
        const ChartStyle style = picture ? ChartStyle::forPrint(1) : ChartStyle(chart->palette());
        return pixelsOf(image, lane, style.lineColour(Series::Adc2));
    };
    QCOMPARE(high(held, false), 0);
    QCOMPARE(high(heldPicture, true), 0);

    for (int look = 1; look <= 2; ++look) {
        fill(shown.store, 30, 1000, 513, 1000, 128);
        chart->showNewTicks(); // as the history does for each tick stored
        const int draws = shown.probe->draws();
        QVERIFY(resizeAndBack(window, 40 * look));
        const QImage screen = chart->grab().toImage();
        QVERIFY2(shown.probe->draws() > draws, "the resize did not draw the chart again");
        const QString leak = QStringLiteral("look %1: the paused chart drew ticks that came after "
                                            "the pause (the pause leaks) ")
                                 .arg(look);
        QVERIFY2(screen == held, qPrintable(leak + QStringLiteral("on the screen")));
        QVERIFY2(ChartPicture(*chart).image() == heldPicture,
                 qPrintable(leak + QStringLiteral("in a picture")));
        // Zoomed out while paused: more of the session, still none of the newer ticks.
        QVERIFY(chart->view().navigate(Qt::Key_Minus));
        QVERIFY2(high(chart->grab().toImage(), false) == 0,
                 qPrintable(leak + QStringLiteral("zoomed out, on the screen")));
        QVERIFY2(high(ChartPicture(*chart).image(), true) == 0,
                 qPrintable(leak + QStringLiteral("zoomed out, in a picture")));
        QVERIFY(chart->view().navigate(Qt::Key_Plus));
    }
    // Resumed: the newer ticks show, on the screen and in a picture.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("pause")), Qt::LeftButton);
    QVERIFY(!chart->view().paused());
    QVERIFY(high(chart->grab().toImage(), false) > 0);
    QVERIFY(high(ChartPicture(*chart).image(), true) > 0);
}

void TestHistoryChart::nowLabelStaysInThePlot_data() {
    // Ticks in the store, 1100 ms apart, on the 2 minutes shown: where the newest one is.
    QTest::addColumn<int>("ticks");
    QTest::newRow("at the right edge") << 200;
    QTest::newRow("a few pixels before it") << 109;
    QTest::newRow("in the middle") << 55;
}

void TestHistoryChart::nowLabelStaysInThePlot() {
    QFETCH(int, ticks);
    StoreWindow shown(ticks);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    const QImage screen = chart->grab().toImage();
    const QRectF plot = shown.probe->plot();
    const double x =
        ChartScale(chart->view().visibleRange(), {}, plot).x(chart->view().sessionRange().toMs);
    QVERIFY2(x >= plot.left() && x <= plot.right(), qPrintable(QString::number(x)));
    const double w = chart->fontMetrics().horizontalAdvance(QStringLiteral("jetzt"));
    const double h = chart->fontMetrics().height();
    // Where "jetzt" may go: beside its line, inside the plot; and the margin right of the plot,
    // where the PWM scale is, which it must leave alone. Its own line is not counted.
    const QRectF beside(std::max(plot.left(), x - w - 8), plot.top(), 2 * w + 16, h);
    const QRectF line(x - 1.5, plot.top(), 3, h);
    const QRectF margin(plot.right() + 2, plot.top(), chart->width() - plot.right() - 2, h);
    const int label = inkOf(screen, beside) - inkOf(screen, line);
    QVERIFY2(
        label > 10,
        qPrintable(
            QStringLiteral("no \"jetzt\" beside the line at %1 (%2 pixels)").arg(x).arg(label)));
    const int out = inkOf(screen, margin);
    QVERIFY2(out == 0, qPrintable(QStringLiteral("\"jetzt\" written past the plot's right edge at "
                                                 "%1, over the PWM scale (%2 pixels there)")
                                      .arg(plot.right())
                                      .arg(out)));
}

void TestHistoryChart::nowLabelClearOfTheTexts_data() {
    QTest::addColumn<int>("ticks");
    // Early in a session the line stands under the first lane's title; later at the right.
    QTest::newRow("first tick") << 1;
    QTest::newRow("third tick") << 3;
    QTest::newRow("tenth tick") << 10;
    QTest::newRow("span full") << 150;
}

void TestHistoryChart::nowLabelClearOfTheTexts() {
    // Run also at QT_SCALE_FACTOR=2, where the window has half the room.
    QFETCH(int, ticks);
    StoreWindow shown(ticks);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    const std::vector<ChartText> texts = chartTexts(chart);
    const auto label = std::find_if(texts.begin(), texts.end(),
                                    [](const ChartText &t) { return t.text == "jetzt"; });
    QVERIFY(label != texts.end());
    // Beside its line.
    const ChartView &view = chart->view();
    const double x =
        ChartScale(view.visibleRange(), {}, shown.probe->plot()).x(view.sessionRange().toMs);
    const QRectF at = label->rect;
    QVERIFY2((at.left() >= x && at.left() <= x + 8) || (at.right() <= x && at.right() >= x - 8),
             qPrintable(QStringLiteral("line at %1, label from %2 to %3")
                            .arg(x)
                            .arg(at.left())
                            .arg(at.right())));
    QVERIFY(std::any_of(texts.begin(), texts.end(),
                        [](const ChartText &t) { return t.text == "ADC2 (V)"; }));
    // Nor over the legend's boxes and pieces of line.
    for (const LegendEntry &e :
         legendEntries(shown.probe->plot(), shown.probe->laneGap(), chart->fontMetrics(), true))
        QVERIFY2(!e.rect.intersects(at),
                 qPrintable(QStringLiteral("\"jetzt\" at %1,%2 over the entry of \"%3\"")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(e.name)));
    for (const ChartText &t : texts)
        QVERIFY2(&t == &*label || !t.rect.intersects(at),
                 qPrintable(QStringLiteral("\"jetzt\" at %1,%2 %3x%4 over \"%5\" at %6,%7 %8x%9")
                                .arg(at.x())
                                .arg(at.y())
                                .arg(at.width())
                                .arg(at.height())
                                .arg(t.text)
                                .arg(t.rect.x())
                                .arg(t.rect.y())
                                .arg(t.rect.width())
                                .arg(t.rect.height())));
}

void TestHistoryChart::savedPictureHasItsSizeAndTitle() {
    StoreWindow shown(100);
    shown.window->resize(700, 450);
    QVERIFY(shown.show());
    HistoryWindow &window = *shown.window;
    const HistoryStore &store = shown.store;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.png"));
    QString error;
    QVERIFY2(window.saveImage(path, &error), qPrintable(error));
    const QImage image(path);
    HistoryChartWidget *chart = window.chart();
    QCOMPARE(image.width(), ChartPicture::kWidth);
    const double scale = double(image.width()) / chart->width();
    const double title = (chart->fontMetrics().height() + 8) * scale;
    QCOMPARE(image.height(), int(std::lround(chart->height() * scale + title)));
    // The title: the program, the day, the span of the data shown (the 109 s of ticks, not the
    // window's two minutes); its text in the strip above the chart.
    const QString text = ChartPicture(*chart).title();
    const std::int64_t offset = store.ticks().back().wallMs - store.ticks().back().sessionMs;
    const auto clock = [offset](std::int64_t ms) {
        return QDateTime::fromMSecsSinceEpoch(ms + offset).toString(QStringLiteral("HH:mm:ss"));
    };
    QVERIFY2(text.startsWith(QStringLiteral("Tiny13")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("22.12.2026")), qPrintable(text));
    QCOMPARE(chart->view().visibleRange().toMs, 120'000);
    QVERIFY2(text.endsWith(QStringLiteral("%1 bis %2")
                               .arg(clock(store.ticks().front().sessionMs),
                                    clock(store.ticks().back().sessionMs))),
             qPrintable(text));
    QVERIFY2(!text.contains(clock(120'000)), qPrintable(text));
    const QColor text_colour = Qt::black;
    int dark = 0;
    for (int y = 0; y < int(title); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            dark += image.pixelColor(x, y).lightness() < text_colour.lightness() + 60;
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
    // Lines drawn wider than one pixel: the ADC2 line's column is at least two pixels thick.
    const QColor adc2 = ChartStyle::forPrint(1).lineColour(Series::Adc2);
    int thick = 0;
    for (int x = 100; x < image.width() - 100; x += 7) {
        int run = 0;
        for (int y = int(title); y < image.height(); ++y)
            run += image.pixelColor(x, y) == adc2;
        thick += run >= 2;
    }
    QVERIFY2(thick > 50, qPrintable(QString::number(thick)));
}

void TestHistoryChart::mouseMovesOnlyItsMarker() {
    StoreWindow shown(100);
    QVERIFY(shown.show());
    HistoryWindow &window = *shown.window;
    HistoryChartWidget *chart = shown.chart();
    QTest::qWait(50);
    const QImage before = chart->grab().toImage();
    const int renders = shown.probe->draws();
    // The mouse over the chart, as the window system moves it: the values' box appears, the
    // chart itself is not drawn again.
    for (int x = 100; x <= 300; x += 50) {
        QTest::mouseMove(window.windowHandle(), chart->mapTo(&window, QPoint(x, 120)));
        QTest::qWait(20);
    }
    QCOMPARE(shown.probe->draws(), renders);
    QVERIFY(chart->grab().toImage() != before);
}

void TestHistoryChart::wholeSessionDrawsTicksThatShow() {
    // A day of steady ticks on the whole session: one more moves nothing by half a pixel.
    StoreWindow shown(78'545);
    shown.window->findChild<QComboBox *>(QStringLiteral("historySpan"))
        ->setCurrentIndex(5); // "Ganze Sitzung"
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    auto rendersAfter = [&](int adc2, bool silent, std::int64_t afterMs = kTickMs) {
        fill(
            shown.store, 1, adc2, 513, 1000, 128, [silent](int) { return silent; }, afterMs);
        chart->showNewTicks();
        chart->repaint();
        return shown.probe->draws();
    };
    chart->repaint();
    const int before = shown.probe->draws();
    QCOMPARE(rendersAfter(200, false), before);
    QCOMPARE(rendersAfter(200, false), before);
    // A new value beyond the newest column's, a silent tick, and the next answer each show.
    QCOMPARE(rendersAfter(900, false), before + 1);
    QCOMPARE(rendersAfter(900, true), before + 2);
    QCOMPARE(rendersAfter(900, false), before + 3);
    QCOMPARE(rendersAfter(900, false), before + 3);
    // About a minute of ticks stretches the axis by half a pixel: drawn again then.
    int renders = before + 3;
    for (int i = 0; i < 200 && renders == before + 3; ++i)
        renders = rendersAfter(900, false);
    QCOMPARE(renders, before + 4);
    // A tick missed (a 40th of a pixel): its band shows at once.
    QCOMPARE(rendersAfter(900, false, 3 * kTickMs), before + 5);
    QCOMPARE(rendersAfter(900, false), before + 5);
}

void TestHistoryChart::spanBoxSaysWhatIsShown() {
    StoreWindow shown(400);
    QVERIFY(shown.show());
    HistoryWindow &window = *shown.window;
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *box = window.findChild<QComboBox *>(QStringLiteral("historySpan"));
    QCOMPARE(box->currentText(), QStringLiteral("2 Minuten"));
    HistoryChartWidget *chart = window.chart();
    // Ctrl+wheel towards the user: twice the span, 4 minutes, none of the box's own.
    QWheelEvent wheel(QPointF(100, 100), chart->mapToGlobal(QPointF(100, 100)), {}, {0, -120},
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    QCOMPARE(chart->view().shownSpanMs(), 240'000);
    QCOMPARE(box->currentText(), QStringLiteral("Eigener Zeitraum: 4 min"));
    QTest::keyClick(&window, Qt::Key_Plus); // 2 minutes again: the box's own entry
    QCOMPARE(box->currentText(), QStringLiteral("2 Minuten"));
    QTest::keyClick(&window, Qt::Key_Plus);
    QTest::keyClick(&window, Qt::Key_Plus);
    QCOMPARE(chart->view().shownSpanMs(), 30'000);
    QCOMPARE(box->currentText(), QStringLiteral("Eigener Zeitraum: 30 s"));
    // From the whole session, a zoom names what is left of it.
    box->setCurrentIndex(box->findText(QStringLiteral("Ganze Sitzung")));
    QTest::keyClick(&window, Qt::Key_Plus);
    QCOMPARE(chart->view().shownSpanMs(), (399 * kTickMs + 1) / 2);
    QCOMPARE(box->currentText(), QStringLiteral("Eigener Zeitraum: 3 min 39 s"));
}

void TestHistoryChart::homeAndEndMoveTheChart() {
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    // Ten minutes of the session before now, so Home has somewhere to go.
    const std::int64_t now = history->sessionMs();
    const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
    for (std::int64_t ago = 600'000; ago > 0; ago -= kTickMs) {
        TickReadings r;
        r.adc2 = 300;
        r.adc3 = 400;
        r.freq = 1000;
        history->recordTick(makeHistoryTick(r, std::nullopt, wall - ago, now - ago));
    }
    panel.pressOpenCom();
    history->openHistory();
    HistoryWindow *window = history->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->move(panel.form.frameGeometry().right() + 10, 0);
    HistoryChartWidget *chart = window->chart();
    QVERIFY(chart->view().following());

    // The user clicks the sensitivity's bar in the panel (its right end: one page up) ...
    auto *sensitivity = panel.form.findChild<QScrollBar *>(QStringLiteral("HScroll2"));
    QVERIFY(windowsystem::clickAt(sensitivity,
                                  QPoint(sensitivity->width() - 25, sensitivity->height() / 2)));
    QVERIFY(QTest::qWaitFor([&] { return sensitivity->value() > 1; }, 3000));
    const int chosen = sensitivity->value();
    // ... then on the history window's span box (its list opens, Escape closes it again) and
    // presses Home: the chart goes to the session's start, the box keeps its span.
    auto *box = window->findChild<QComboBox *>(QStringLiteral("historySpan"));
    QVERIFY(windowsystem::clickAt(box, box->rect().center()));
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, 3000));
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activePopupWidget(); }, 3000));
    QVERIFY(windowsystem::pressKey(Qt::Key_Escape));
    QVERIFY(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 3000));
    QVERIFY(windowsystem::pressKey(Qt::Key_Home));
    QVERIFY(QTest::qWaitFor([&] { return !chart->view().following(); }, 3000));
    QCOMPARE(chart->view().visibleRange().fromMs, chart->view().sessionRange().fromMs);
    QCOMPARE(box->currentText(), QStringLiteral("2 Minuten"));
    QCOMPARE(sensitivity->value(), chosen);
    // End: back at the newest tick, following it.
    QVERIFY(windowsystem::pressKey(Qt::Key_End));
    QVERIFY(QTest::qWaitFor([&] { return chart->view().following(); }, 3000));
    QCOMPARE(sensitivity->value(), chosen);
}

void TestHistoryChart::windowFitsTheScreen() {
    // Run also at twice the scale on a 1600 x 1000 screen: 800 x 500 to lay out in.
    StoreWindow shown(10);
    QVERIFY(shown.show());
    HistoryWindow &window = *shown.window;
    // The scale the run asks for (QT_SCALE_FACTOR, or Windows' own at 192 DPI) is the scale.
    if (qEnvironmentVariableIsSet("TINY13_SCALE"))
        QCOMPARE(window.devicePixelRatioF(), qEnvironmentVariable("TINY13_SCALE").toDouble());
    QTest::qWait(300); // the window manager's frame
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(available.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    for (const char *name : {"saveImage", "saveData", "pause"}) {
        auto *button = window.findChild<QPushButton *>(QLatin1String(name));
        const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(available.contains(r), name);
    }
}

void TestHistoryChart::legendShowsAndHidesSeries() {
    StoreWindow shown(100);
    QVERIFY(shown.show());
    HistoryWindow &window = *shown.window;
    HistoryChartWidget *chart = shown.chart();
    QImage image = chart->grab().toImage();
    const ChartStyle style(chart->palette());
    const auto lines = [&](int lane, Series series) {
        return columnsWith(image, shown.probe->lane(lane), style.lineColour(series));
    };
    QVERIFY(lines(0, Series::Adc2) > 100);
    QVERIFY(lines(2, Series::Freq) > 100);
    // The legend's entries stand where their names are drawn, in their colours.
    const std::vector<LegendEntry> entries =
        legendEntries(shown.probe->plot(), shown.probe->laneGap(), chart->fontMetrics(), true);
    QCOMPARE(int(entries.size()), 4);
    for (const LegendEntry &e : entries)
        QVERIFY2(columnsWith(image, e.rect, style.lineColour(e.series)) > 20, qPrintable(e.name));

    // A click on ADC2's entry, as the window system delivers it, hides its line; ...
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      chart->mapTo(&window, entries[0].rect.center().toPoint()));
    QVERIFY(!chart->view().shows(Series::Adc2));
    image = chart->grab().toImage();
    QCOMPARE(lines(0, Series::Adc2), 0);
    QCOMPARE(columnsWith(image, entries[0].rect, style.lineColour(Series::Adc2)), 0);
    QVERIFY(lines(1, Series::Adc3) > 100);
    // ... the key 4 the frequency's, wherever the focus is in the window.
    auto *box = window.findChild<QComboBox *>(QStringLiteral("historySpan"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_4);
    QVERIFY(!chart->view().shows(Series::Freq));
    QCOMPARE(box->currentText(), QStringLiteral("2 Minuten"));
    image = chart->grab().toImage();
    QCOMPARE(lines(2, Series::Freq), 0);

    // Hidden in the picture too.
    const QImage picture = ChartPicture(*chart).image();
    const ChartStyle print = ChartStyle::forPrint(1);
    QCOMPARE(columnsWith(picture, shown.probe->laneOnDevice(0), print.lineColour(Series::Adc2)), 0);
    QCOMPARE(columnsWith(picture, shown.probe->laneOnDevice(2), print.lineColour(Series::Freq)), 0);
    QVERIFY(columnsWith(picture, shown.probe->laneOnDevice(1), print.lineColour(Series::Adc3)) >
            200);

    // The key 1 and another click bring them back.
    QTest::keyClick(box, Qt::Key_1);
    QVERIFY(chart->view().shows(Series::Adc2));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      chart->mapTo(&window, entries[3].rect.center().toPoint()));
    QVERIFY(chart->view().shows(Series::Freq));
    image = chart->grab().toImage();
    QVERIFY(lines(0, Series::Adc2) > 100);
    QVERIFY(lines(2, Series::Freq) > 100);
}

void TestHistoryChart::adc3ShowsBesidePwm() {
    // At sensitivity 1 ADC3 settles on PWM/255 of 5 V: 128 gives 513 counts, the same row. Both
    // show in every column there, on the screen and in the picture.
    StoreWindow shown(100);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    const auto check = [&](const QImage &image, const ChartStyle &style, const char *where) {
        const QRectF lane = shown.probe->laneOnDevice(1);
        const double from = shown.probe->xOnDevice(shown.store.ticks().front().sessionMs) + 4;
        const double to = shown.probe->xOnDevice(shown.store.ticks().back().sessionMs) - 4;
        const QRectF settled(QPointF(from, lane.top()), QPointF(to, lane.bottom()));
        const double width = std::floor(settled.width()) - 1;
        const int adc3 = columnsWith(image, settled, style.lineColour(Series::Adc3));
        const int pwm = columnsWith(image, settled, style.lineColour(Series::Pwm));
        QVERIFY2(adc3 >= width * 0.97 && pwm >= width * 0.4,
                 qPrintable(QStringLiteral("%1: ADC3 in %2, PWM in %3 of %4 columns")
                                .arg(QLatin1String(where))
                                .arg(adc3)
                                .arg(pwm)
                                .arg(width)));
    };
    check(chart->grab().toImage(), ChartStyle(chart->palette()), "screen");
    check(ChartPicture(*chart).image(), ChartStyle::forPrint(1), "picture");
}

void TestHistoryChart::pictureIsLightOnADarkScreen() {
    StoreWindow shown(100);
    QPalette dark = shown.window->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        for (auto [role, colour] : {std::pair{QPalette::Base, QColor(20, 20, 25)},
                                    {QPalette::Window, QColor(40, 40, 45)},
                                    {QPalette::Text, QColor(235, 235, 235)},
                                    {QPalette::WindowText, QColor(235, 235, 235)},
                                    {QPalette::Mid, QColor(90, 90, 90)}})
            dark.setColor(group, role, colour);
    shown.window->setPalette(dark);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    const auto share = [](const QImage &image, QRectF area, auto test) {
        int n = 0, all = 0;
        for (int x = int(area.left()) + 1; x < int(area.right()); ++x)
            for (int y = int(area.top()) + 1; y < int(area.bottom()); ++y, ++all)
                n += test(image.pixelColor(x, y));
        return double(n) / std::max(1, all);
    };
    const auto darkPixel = [](const QColor &c) { return c.lightness() < 70; };
    const auto lightPixel = [](const QColor &c) { return c.lightness() > 200; };
    const QImage screen = chart->grab().toImage();
    QVERIFY(share(screen, shown.probe->lane(0), darkPixel) > 0.8);

    const QImage picture = ChartPicture(*chart).image();
    for (int lane = 0; lane < 3; ++lane)
        QVERIFY2(share(picture, shown.probe->laneOnDevice(lane), lightPixel) > 0.8,
                 qPrintable(QString::number(lane)));
    // The title: dark letters on white; the lines in the print's colours.
    const double title = shown.probe->laneOnDevice(0).top() / 3;
    const QRectF strip(0, 0, picture.width() / 2.0, title);
    QVERIFY(share(picture, strip, lightPixel) > 0.7);
    QVERIFY(share(picture, strip, darkPixel) > 0.01);
    const ChartStyle print = ChartStyle::forPrint(1);
    QVERIFY(columnsWith(picture, shown.probe->laneOnDevice(0), print.lineColour(Series::Adc2)) >
            500);
}

void TestHistoryChart::greyPrintTellsTheSeriesApart() {
    // Flat lines apart from each other and from the grid: ADC2 at 200 counts, ADC3 at 300 (as
    // shown, sensitivity 1), the PWM at 200, the frequency at 1002 kHz.
    StoreWindow shown(0, [](HistoryStore &store) { fill(store, 100, 200, 300, 1002, 200); });
    QVERIFY(shown.show());
    const QImage grey =
        ChartPicture(*shown.chart()).image().convertToFormat(QImage::Format_Grayscale8);
    const ChartProbe &probe = *shown.probe;
    const double left = probe.xOnDevice(shown.store.ticks().front().sessionMs) + 20;
    const double right = probe.xOnDevice(shown.store.ticks().back().sessionMs) - 20;
    const QString adc2 = strokeOf(grey, probe.rowOnDevice(0, 200 * 5.0 / 1023), left, right);
    const QString adc3 = strokeOf(grey, probe.rowOnDevice(1, 300 * 5.0 / 1023), left, right);
    const QString pwm = strokeOf(grey, probe.pwmRowOnDevice(200), left, right);
    const QString freq = strokeOf(grey, probe.rowOnDevice(2, 1002), left, right);
    const QStringList strokes{adc2, adc3, pwm, freq};
    const QString all = strokes.join(QStringLiteral(" | "));
    for (const QString &s : strokes)
        QVERIFY2(!s.startsWith(QStringLiteral("0 px")), qPrintable(all)); // each prints
    QCOMPARE(QSet<QString>(strokes.begin(), strokes.end()).size(), 4);
    qInfo("grey strokes: %s", qPrintable(all));
}

void TestHistoryChart::pictureHasNoNowLine() {
    // A live chart, following: "jetzt" at its newest tick on the screen, not on paper.
    StoreWindow shown(100);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    QVERIFY(!chart->view().finished() && chart->view().following());
    const auto black = [&](const QImage &image) {
        const double x = shown.probe->xOnDevice(shown.store.ticks().back().sessionMs);
        const QRectF plot = QRectF(shown.probe->laneOnDevice(0).topLeft(),
                                   shown.probe->laneOnDevice(2).bottomRight());
        int n = 0;
        for (int y = int(plot.top()); y < int(plot.bottom()); ++y) {
            bool any = false;
            for (int dx = -2; dx <= 2; ++dx)
                any |= image.pixelColor(int(x) + dx, y).lightness() < 40;
            n += any;
        }
        return double(n) / plot.height();
    };
    const QImage screen = chart->grab().toImage();
    QVERIFY2(black(screen) > 0.3, qPrintable(QString::number(black(screen))));
    const QImage picture = ChartPicture(*chart).image();
    QVERIFY2(black(picture) < 0.05, qPrintable(QString::number(black(picture))));
}

void TestHistoryChart::largeDisplayIsRemembered() {
#ifndef Q_OS_WIN
    const QString file = DisplaySettings::location();
    QVERIFY(!QFile::exists(file));
#endif
    QVERIFY(!storedSettings()->contains(QStringLiteral("Verlauf/GrosseDarstellung")));
    auto first = std::make_unique<StoreWindow>(100);
    QVERIFY(first->show());
    HistoryChartWidget *chart = first->chart();
    auto *large = first->window->findChild<QCheckBox *>(QStringLiteral("largeDisplay"));
    QVERIFY(large);
    QCOMPARE(large->text(), QStringLiteral("&Große Darstellung"));
    QVERIFY(!large->isChecked() && !chart->largeDisplay());
    const double normal = chart->font().pointSizeF();
    const QColor adc2 = ChartStyle(chart->palette()).lineColour(Series::Adc2);
    const int thin = thickness(chart->grab().toImage(), first->probe->lane(0), adc2);

    QTest::mouseClick(large, Qt::LeftButton);
    QVERIFY(large->isChecked() && chart->largeDisplay());
    QCOMPARE(chart->font().pointSizeF(), normal * HistoryChartWidget::kLargeFont);
    const int thick = thickness(chart->grab().toImage(), first->probe->lane(0), adc2);
    QVERIFY2(thick >= 2 * thin, qPrintable(QStringLiteral("%1 -> %2").arg(thin).arg(thick)));
    QVERIFY(DisplaySettings::waitForWrites(10000));
#ifndef Q_OS_WIN
    QVERIFY(QFile::exists(file));
#endif
    QCOMPARE(storedSettings()->value("Verlauf/GrosseDarstellung").toBool(), true);

    // The next window starts large, as the next run of the program does.
    first.reset();
    StoreWindow second(100);
    QVERIFY(second.show());
    large = second.window->findChild<QCheckBox *>(QStringLiteral("largeDisplay"));
    QVERIFY(large->isChecked() && second.chart()->largeDisplay());
    QCOMPARE(second.chart()->font().pointSizeF(), normal * HistoryChartWidget::kLargeFont);
    QTest::mouseClick(large, Qt::LeftButton);
    QVERIFY(!second.chart()->largeDisplay());
    QCOMPARE(second.chart()->font().pointSizeF(), normal);
    QVERIFY(DisplaySettings::waitForWrites(10000));
    QCOMPARE(storedSettings()->value("Verlauf/GrosseDarstellung").toBool(), false);
}

void TestHistoryChart::dataLinesScaleWithTheScreen() {
    // Run also at QT_SCALE_FACTOR=2: a line is as many device pixels thick as the scale.
    StoreWindow shown(100);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    const QImage image = chart->grab().toImage();
    const double dpr = image.devicePixelRatio();
    const QRectF lane = shown.probe->lane(0);
    const QRectF device(lane.topLeft() * dpr, lane.size() * dpr);
    const int t = thickness(image, device, ChartStyle(chart->palette()).lineColour(Series::Adc2));
    QVERIFY2(t >= int(std::lround(dpr)), qPrintable(QStringLiteral("%1 at %2").arg(t).arg(dpr)));
}

void TestHistoryChart::axisLabelsStandApart() {
    // Run also on 1366 x 768 at QT_SCALE_FACTOR=2: the window fitted into 683 x 384. The
    // values on the left never run into each other, at the normal and the large display.
    StoreWindow shown(0, [](HistoryStore &store) {
        fill(store, 50, 100, 900, 1000, 128);
        fill(store, 50, 1000, 100, 1040, 10);
    });
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    for (bool large : {false, true}) {
        chart->setLargeDisplay(large);
        const QImage image = chart->grab().toImage();
        const QFontMetrics fm = chart->fontMetrics();
        const double digits =
            fm.tightBoundingRect(QStringLiteral("0123456789,")).height() * image.devicePixelRatio();
        for (int lane = 0; lane < 3; ++lane) {
            const std::vector<int> runs = labelRuns(image, shown.probe->lane(lane), fm.height(),
                                                    shown.probe->plot().bottom());
            QStringList heights;
            for (int r : runs)
                heights << QString::number(r);
            const QString what = QStringLiteral("large %1, lane %2: runs %3 (digits %4 high)")
                                     .arg(large)
                                     .arg(lane)
                                     .arg(heights.join(QLatin1Char(' ')))
                                     .arg(digits);
            QVERIFY2(!runs.empty(), qPrintable(what));
            QVERIFY2(*std::max_element(runs.begin(), runs.end()) <= digits + 2, qPrintable(what));
        }
    }
}

void TestHistoryChart::spanBoxShowsItsWholeText() {
    StoreWindow shown(400);
    QVERIFY(shown.show());
    auto *box = shown.window->findChild<QComboBox *>(QStringLiteral("historySpan"));
    for (std::int64_t span : {240'000LL, 86'340'000LL, 30LL * 86'400'000 + 82'800'000}) {
        shown.chart()->view().setSpanMs(span);
        QVERIFY2(box->currentText().startsWith(QStringLiteral("Eigener Zeitraum: ")),
                 qPrintable(box->currentText()));
        QStyleOptionComboBox option;
        option.initFrom(box);
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, box);
        QVERIFY2(
            field.width() >= box->fontMetrics().horizontalAdvance(box->currentText()),
            qPrintable(QStringLiteral("%1 in %2 px").arg(box->currentText()).arg(field.width())));
    }
}

void TestHistoryChart::characteristicView() {
    // The PWM stepped through five values, each held 8 ticks and ADC3 settling on it (as the
    // board's RC filter does), then one held only two ticks: five points, on a straight line.
    StoreWindow shown(0, [](HistoryStore &store) {
        double level = 0;
        for (int pwm : {40, 80, 120, 160, 200, 230}) {
            const int ticks = pwm == 230 ? 2 : 8;
            for (int i = 0; i < ticks; ++i) {
                level += (pwm / 255.0 * 1023 - level) * (1 - std::exp(-1.1 / 0.5));
                fill(store, 1, 300, int(std::lround(level)), 1000, pwm);
            }
        }
    });
    QVERIFY(shown.show());
    HistoryWindow &window = *shown.window;
    auto *views = window.findChild<ChartViews *>(QStringLiteral("historyViews"));
    QVERIFY(views);
    QCOMPARE(views->tabText(1), QStringLiteral("&Kennlinie"));
    QTest::keyClick(&window, Qt::Key_K, Qt::AltModifier);
    auto *curveView = window.findChild<CharacteristicWidget *>(QStringLiteral("characteristic"));
    QVERIFY(curveView);
    QVERIFY(QTest::qWaitFor([&] { return curveView->isVisible(); }, 3000));

    const ChartView &view = shown.chart()->view();
    const Characteristic curve = characteristic(shown.store, view.visibleRange().fromMs,
                                                view.visibleRange().toMs, view.tickLimit());
    QCOMPARE(int(curve.points.size()), 5);
    const QImage image = curveView->grab().toImage();
    const CharacteristicPlot plot(curveView->size(), QFontMetrics(shown.chart()->font()), curve);
    const QColor mark = ChartStyle(curveView->palette()).lineColour(Series::Adc3);
    const auto marked = [&](const QImage &on, QPointF at, const QColor &colour) {
        return columnsWith(on, QRectF(at - QPointF(5, 5), QSizeF(10, 10)), colour);
    };
    for (const CharacteristicPoint &p : curve.points)
        QVERIFY2(marked(image, plot.at(p.pwm, p.volts), mark) >= 3,
                 qPrintable(QString::number(p.pwm)));
    // Where 230 would have settled: no point.
    QCOMPARE(marked(image, plot.at(230, 230 / 255.0 * 5), mark), 0);
    QVERIFY2(plot.lineText().startsWith(QStringLiteral("Ausgleichsgerade: U ≈ 0,019")),
             qPrintable(plot.lineText()));

    // "Bild speichern…" on this tab: the characteristic curve, titled so.
    const ChartPicture picture = views->picture();
    QVERIFY2(picture.title().startsWith(QStringLiteral("Tiny13 – Kennlinie 22.12.2026")),
             qPrintable(picture.title()));
    QCOMPARE(views->pictureName(), QStringLiteral("Tiny13_Kennlinie_"));
    const QImage saved = picture.image();
    const double scale = double(saved.width()) / shown.chart()->width();
    const double title = (shown.chart()->fontMetrics().height() + 8) * scale;
    const CharacteristicPlot printed(shown.chart()->size(), QFontMetrics(shown.chart()->font()),
                                     curve);
    const QColor printMark = ChartStyle::forPrint(1).lineColour(Series::Adc3);
    for (const CharacteristicPoint &p : curve.points) {
        const QPointF at = printed.at(p.pwm, p.volts) * scale + QPointF(0, title);
        QVERIFY2(marked(saved, at, printMark) >= 3, qPrintable(QString::number(p.pwm)));
    }
}

QTEST_MAIN(TestHistoryChart)
#include "test_history_chart.moc"
