// SPDX-License-Identifier: MIT
// The history window as a plotter, in real windows under Xvfb: the PWM line's own pixels where
// ADC3 lies under it, the band after the board stops answering, the pause holding the picture
// while ticks go on, a saved picture's size and title line, the span box after a zoom, Home
// and End moving the chart wherever the focus was, the window within the screen, and "jetzt"
// clear of the other texts.
#include "chartpicture.h"
#include "chartprobe.h"
#include "chartstyle.h"
#include "charttexts.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "historywindow.h"
#include "panelonsim.h"
#include "windowsystem.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QStringList kModelBoard{"--seed", "7"};
constexpr std::int64_t kTickMs = 1100;

// `count` ticks 1100 ms apart from `wallMs`, each answered with these counts unless `silent`
// says it was not.
void fill(
    HistoryStore &store, int count, int adc2, int adc3, int freq, int pwm,
    std::function<bool(int)> silent = [](int) { return false; }) {
    const std::int64_t start = store.empty() ? 0 : store.ticks().back().sessionMs + kTickMs;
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

} // namespace

class TestHistoryChart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void pwmLineSeenOverAdc3();
    void bandAfterTheBoardStops();
    void lanesKeepTheirRangeThroughASilence();
    void pauseHoldsThePicture();
    void savedPictureHasItsSizeAndTitle();
    void mouseMovesOnlyItsMarker();
    void wholeSessionDrawsTicksThatShow();
    void spanBoxSaysWhatIsShown();
    void homeAndEndMoveTheChart();
    void windowFitsTheScreen();
    void nowLabelClearOfTheTexts_data();
    void nowLabelClearOfTheTexts();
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
    QCOMPARE(pause->text(), QStringLiteral("Anhalten"));
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("Weiter"));
    QTest::qWait(50);
    const QImage held = window->chart()->grab().toImage();
    const std::size_t atPause = history->store().size();
    // Ticks, the history and the recording go on.
    QVERIFY(QTest::qWaitFor([&] { return history->store().size() >= atPause + 2; }, 10000));
    QVERIFY(history->recording());
    QTest::qWait(50);
    QCOMPARE(window->chart()->grab().toImage(), held);

    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("Anhalten"));
    QVERIFY(window->chart()->view().following());
    QCOMPARE(window->chart()->view().sessionRange().toMs,
             history->store().ticks().back().sessionMs);
    QVERIFY(window->chart()->grab().toImage() != held);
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
    QVERIFY2(ChartPicture(*window.chart()).save(path, &error), qPrintable(error));
    const QImage image(path);
    HistoryChartWidget *chart = window.chart();
    QCOMPARE(image.width(), ChartPicture::kWidth);
    const double scale = double(image.width()) / chart->width();
    const double title = (chart->fontMetrics().height() + 8) * scale;
    QCOMPARE(image.height(), int(std::lround(chart->height() * scale + title)));
    // The title: the program, the day, the span shown; its text in the strip above the chart.
    const QString text = ChartPicture(*chart).title();
    const TimeRange span = chart->view().visibleRange();
    const std::int64_t offset = store.ticks().back().wallMs - store.ticks().back().sessionMs;
    QVERIFY2(text.startsWith(QStringLiteral("Tiny13")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("22.12.2026")), qPrintable(text));
    for (std::int64_t ms : {span.fromMs, span.toMs})
        QVERIFY2(
            text.contains(
                QDateTime::fromMSecsSinceEpoch(ms + offset).toString(QStringLiteral("HH:mm:ss"))),
            qPrintable(text));
    const QColor text_colour = chart->palette().color(QPalette::Text);
    int dark = 0;
    for (int y = 0; y < int(title); ++y)
        for (int x = 0; x < image.width() / 2; ++x)
            dark += image.pixelColor(x, y).lightness() < text_colour.lightness() + 60;
    QVERIFY2(dark > 200, qPrintable(QString::number(dark)));
    // Lines drawn wider than one pixel: the ADC2 line's column is at least two pixels thick.
    const QColor adc2 = ChartStyle(chart->palette()).lineColour(Series::Adc2);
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
    auto rendersAfter = [&](int adc2, bool silent) {
        fill(shown.store, 1, adc2, 513, 1000, 128, [silent](int) { return silent; });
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

QTEST_MAIN(TestHistoryChart)
#include "test_history_chart.moc"
