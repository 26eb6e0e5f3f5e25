// SPDX-License-Identifier: MIT
// Measuring in the history window, in real windows under Xvfb with the window system's own
// input: the cursors set by clicks, dragged and removed with Escape, and by the keys; their
// readout under the chart and in the saved picture; the time constant from the chart's menu on
// the simulated board's step, drawn over ADC3, or a reason instead; each lane's statistics
// under its legend following the view; what a screen reader hears; the buttons' Alt shortcuts.
#include "boardsteps.h"
#include "chartpicture.h"
#include "chartprobe.h"
#include "chartstyle.h"
#include "filedialogs.h"
#include "historychartwidget.h"
#include "historywindow.h"
#include "measurementreadout.h"
#include "recordingopener.h"
#include "xinput.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace boardsteps;

namespace {

// A history window on `store`, shown and active, with a probe on its chart.
struct MeasuringWindow {
    explicit MeasuringWindow(HistoryStore ticks) : store(std::move(ticks)) {
        window = std::make_unique<HistoryWindow>(store);
        probe = ChartProbe::addTo(window->chart());
    }
    // Shown at the screen's top left, the mouse away from it.
    bool show() {
        window->move(0, 0);
        window->show();
        return QTest::qWaitForWindowExposed(window.get()) &&
               QTest::qWaitForWindowActive(window.get()) && mouseAway();
    }
    // The mouse in the screen's far corner: its values' box would be in the pictures.
    bool mouseAway() const {
        const QRect screen = window->screen()->geometry();
        return xinput::xdotool({"mousemove", QString::number(screen.right()),
                                QString::number(screen.bottom())}) &&
               QTest::qWaitFor([&] { return !chart()->underMouse(); }, 3000);
    }
    HistoryChartWidget *chart() const { return window->chart(); }
    // The chart as it is now, drawn again (the probe then has its plot).
    QImage grab() const {
        chart()->repaint();
        return chart()->grab().toImage();
    }
    MeasurementReadout *readout() const {
        return window->findChild<MeasurementReadout *>(QStringLiteral("measurementReadout"));
    }
    // The chart's plot and lanes as they are now (the readout under the chart, coming and
    // going, changes its height).
    QRectF plot() const { return ChartFrame::plotIn(chart()->size(), chart()->fontMetrics()); }
    double gap() const { return ChartFrame::laneGapFor(chart()->fontMetrics(), plot().height()); }
    QRectF lane(int i) const { return ChartFrame::laneRect(plot(), i, gap()); }
    ChartScale timeScale() const { return ChartScale(chart()->view().visibleRange(), {}, plot()); }
    // Where tick `i` is across the chart, and a point there in the middle of lane `lane`.
    int xOf(std::size_t i) const {
        return int(std::lround(timeScale().x(store.ticks()[i].sessionMs)));
    }
    QPoint at(std::int64_t ms, int lane = 0) const {
        return QPoint(int(std::lround(timeScale().x(ms))), int(this->lane(lane).center().y()));
    }
    HistoryStore store;
    std::unique_ptr<HistoryWindow> window;
    ChartProbe *probe = nullptr;
};

// 22.12.2026, 9:00 on the system's clock.
std::int64_t morning() {
    return QDateTime(QDate(2026, 12, 22), QTime(9, 0)).toMSecsSinceEpoch();
}

// Steady ticks from 0 ms (110 s for 100): ADC2 counting up from 200, ADC3 at 513, the PWM
// at 128.
HistoryStore steady(int count = 100) {
    HistoryStore store;
    for (int i = 0; i < count; ++i) {
        TickReadings r;
        r.adc2 = 200 + i;
        r.adc3 = 513;
        r.freq = 1000 + i % 3;
        store.append(makeHistoryTick(r, 128, morning() + i * kTickMs, i * kTickMs));
    }
    return store;
}

bool near(const QColor &a, const QColor &b, int by = 60) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           by;
}

int pixelsNear(const QImage &image, QRectF area, const QColor &colour, int by = 60) {
    int n = 0;
    const QRect r = area.toAlignedRect().intersected(image.rect());
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom(); ++y)
            n += near(image.pixelColor(x, y), colour, by);
    return n;
}

// How many of column `x`'s pixels in `area` have exactly `colour`.
int columnRun(const QImage &image, int x, QRectF area, const QColor &colour) {
    int n = 0;
    for (int y = int(area.top()) + 1; y < int(area.bottom()); ++y)
        n += image.pixelColor(x, y) == colour;
    return n;
}

// A line of `colour` down `area` at `x`, give or take a pixel (a wider pen, the mouse's own
// line over it): the longest such run of the three columns.
int lineAt(const QImage &image, int x, QRectF area, const QColor &colour) {
    int run = 0;
    for (int dx = -1; dx <= 1; ++dx)
        run = std::max(run, columnRun(image, x + dx, area, colour));
    return run;
}

// Chooses `text` in the next popup menu that opens.
void chooseInNextMenu(const QString &text, QStringList *seen = nullptr) {
    whenOpen([text, seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        if (seen)
            for (QAction *a : menu->actions())
                *seen << a->text();
        for (QAction *a : menu->actions()) {
            if (a->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return true;
            }
        }
        menu->close();
        return true;
    });
}

} // namespace

class TestChartMeasuringWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void cursorsByClickDragAndEscape();
    void cursorsByTheKeysAndTheirReadoutByTab();
    void readoutInThePicture();
    void timeConstantFromTheMenu();
    void aReasonInsteadOfANumber();
    void statisticsFollowTheView();
    void screenReaderHearsTheChart();
    void buttonsHaveAltShortcuts();
};

void TestChartMeasuringWindow::cursorsByClickDragAndEscape() {
    MeasuringWindow shown(steady());
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    // Another window has the keys; a click on the chart takes them back.
    QWidget other;
    other.setWindowTitle(QStringLiteral("anderes Fenster"));
    other.resize(200, 100);
    other.move(shown.window->frameGeometry().right() + 20, 0);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    QVERIFY(xinput::clickAt(chart, shown.at(20 * kTickMs + 200)));
    QVERIFY(QTest::qWaitFor([&] { return chart->cursors().count() == 1; }, 3000));
    QCOMPARE(chart->cursors().tick(0), std::optional<std::size_t>(20));
    QVERIFY(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == shown.window.get(); }, 3000));
    QVERIFY(chart->hasFocus());
    QVERIFY(xinput::clickAt(chart, shown.at(70 * kTickMs, 2)));
    QVERIFY(QTest::qWaitFor([&] { return chart->cursors().count() == 2; }, 3000));
    QCOMPARE(chart->cursors().tick(1), std::optional<std::size_t>(70));

    // The readout under the chart: both cursors' values and the differences.
    MeasurementReadout *readout = shown.readout();
    QVERIFY(readout && readout->isVisible());
    QVERIFY2(readout->plainText().contains(QStringLiteral("Differenz: Zeit Δt 55,0 s, ADC2 ΔU "
                                                          "+0,24 V, ADC3 ΔU 0,00 V")),
             qPrintable(readout->plainText()));
    QVERIFY(readout->geometry().top() >= chart->geometry().bottom());

    // Both lines drawn across the plot, in the cursors' colour.
    const QColor colour = ChartStyle(chart->palette()).colours.cursor;
    QImage image = shown.grab();
    QRectF plot = shown.plot();
    for (std::size_t tick : {20u, 70u})
        QVERIFY2(lineAt(image, shown.xOf(tick), plot, colour) > plot.height() * 0.6,
                 qPrintable(QString::number(lineAt(image, shown.xOf(tick), plot, colour))));

    // The first one dragged to tick 40: the readout follows.
    QVERIFY(xinput::dragFromTo(chart, shown.at(20 * kTickMs), shown.at(40 * kTickMs)));
    QVERIFY(QTest::qWaitFor([&] { return chart->cursors().tick(0) == std::size_t(40); }, 3000));
    QCOMPARE(chart->cursors().tick(1), std::optional<std::size_t>(70));
    QVERIFY2(readout->plainText().contains(QStringLiteral("Δt 33,0 s")),
             qPrintable(readout->plainText()));
    image = shown.grab();
    plot = shown.plot();
    QVERIFY(lineAt(image, shown.xOf(40), plot, colour) > plot.height() * 0.6);
    QVERIFY(lineAt(image, shown.xOf(20), plot, colour) < plot.height() * 0.1);

    // Escape removes both; the readout goes with them.
    QVERIFY(xinput::key(QStringLiteral("Escape")));
    QVERIFY(QTest::qWaitFor([&] { return chart->cursors().count() == 0; }, 3000));
    QVERIFY(!readout->isVisible());
    image = shown.grab();
    plot = shown.plot();
    QVERIFY(lineAt(image, shown.xOf(40), plot, colour) < plot.height() * 0.1);
}

void TestChartMeasuringWindow::cursorsByTheKeysAndTheirReadoutByTab() {
    MeasuringWindow shown(steady(300));
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    QVERIFY(chart->hasFocus()); // the window's focus starts there
    // C twice puts the cursors into the view, Shift+Right moves the second one a tick.
    QVERIFY(xinput::key(QStringLiteral("c")));
    QVERIFY(xinput::key(QStringLiteral("c")));
    QVERIFY(QTest::qWaitFor([&] { return chart->cursors().count() == 2; }, 3000));
    const std::size_t second = *chart->cursors().tick(1);
    QVERIFY(xinput::key(QStringLiteral("shift+Right")));
    QVERIFY(QTest::qWaitFor([&] { return chart->cursors().tick(1) == second + 1; }, 3000));
    // The arrows alone still move the view (from the newest ticks back).
    QVERIFY(xinput::key(QStringLiteral("Left")));
    QVERIFY(QTest::qWaitFor([&] { return !chart->view().following(); }, 3000));

    // Tab reaches the readout, and a screen reader hears it row by row.
    QVERIFY(xinput::key(QStringLiteral("Tab")));
    MeasurementReadout *readout = shown.readout();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == readout; }, 3000));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(readout);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Messwerte der Cursor"));
    const QString heard = a->text(QAccessible::Description);
    QVERIFY2(heard.startsWith(QStringLiteral("Cursor 1: Zeit ")), qPrintable(heard));
    QVERIFY2(heard.contains(QStringLiteral("\nCursor 2: Zeit ")), qPrintable(heard));
    QVERIFY2(heard.contains(QStringLiteral("\nDifferenz: Zeit Δt ")), qPrintable(heard));
}

void TestChartMeasuringWindow::readoutInThePicture() {
    MeasuringWindow shown(steady());
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    const auto chartHeight = [&](const QImage &picture) {
        const double scale = double(picture.width()) / chart->width();
        return (chart->height() + chart->fontMetrics().height() + 8) * scale;
    };
    const QImage without = ChartPicture(*chart).image();
    QCOMPARE(without.height(), int(std::lround(chartHeight(without))));
    chart->cursors().place(30 * kTickMs);
    chart->cursors().place(60 * kTickMs);
    QTest::qWait(50); // the readout shown, the chart laid out anew
    const QImage with = ChartPicture(*chart).image();
    // Under the chart the table: a header, two cursors, their differences.
    const double scale = double(with.width()) / chart->width();
    const double line = chart->fontMetrics().height() * scale;
    const QRectF footer(0, chartHeight(with), with.width(), with.height() - chartHeight(with));
    QVERIFY2(footer.height() >= 4 * line, qPrintable(QString::number(footer.height())));
    // Its text, dark on the light background, across the picture.
    const QColor text = chart->palette().color(QPalette::Text);
    const int dark = pixelsNear(with, footer, text, 120);
    QVERIFY2(dark > 1000, qPrintable(QString::number(dark)));
    QVERIFY(pixelsNear(with, footer.adjusted(footer.width() / 2, 0, 0, 0), text, 120) > 200);
    // The cursors' lines in the chart above it.
    shown.grab();
    const QColor colour = ChartStyle(chart->palette(), 1.0).colours.cursor;
    const double title = (chart->fontMetrics().height() + 8) * scale;
    const QRectF plot(0, title + shown.plot().top() * scale, with.width(),
                      shown.plot().height() * scale);
    const int x = int(std::lround(shown.xOf(30) * scale));
    const int run = std::max(lineAt(with, x - 1, plot, colour), lineAt(with, x + 1, plot, colour));
    QVERIFY2(run > plot.height() * 0.6, qPrintable(QString::number(run)));
}

void TestChartMeasuringWindow::timeConstantFromTheMenu() {
    // The simulated board's filter at 2 s, settled at PWM 20, stepped to 230 at 40.3 s.
    MeasuringWindow shown(boardHistory({"--seed 5 --rc-tau 2", {{0, 20}, {40.3, 230}}, 80}));
    QVERIFY(!shown.store.empty());
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    const QColor fit = ChartStyle(chart->palette()).colours.fit;
    QCOMPARE(pixelsNear(shown.grab(), shown.lane(1), fit), 0);

    // A right-click near the step, "Zeitkonstante messen".
    QStringList menu;
    chooseInNextMenu(QStringLiteral("Zeitkonstante messen"), &menu);
    QVERIFY(xinput::clickAt(chart, shown.at(41'000, 1), 3));
    QVERIFY(QTest::qWaitFor([&] { return chart->timeConstant().has_value(); }, 3000));
    QVERIFY2(menu.contains(QStringLiteral("Cursor entfernen")), qPrintable(menu.join(", ")));
    const StepMeasurement &m = *chart->timeConstant();
    QVERIFY2(m.timeConstant, qPrintable(m.reason));
    const TimeConstant tc = *m.timeConstant;
    QVERIFY2(std::abs(tc.tauSeconds - 2) <= 0.2, qPrintable(QString::number(tc.tauSeconds)));
    QVERIFY2(shown.readout()->plainText().contains(QStringLiteral("Zeitkonstante: ") +
                                                   timeConstantText(tc.tauSeconds) +
                                                   QStringLiteral(", ADC3 wie angezeigt von 0,39 V "
                                                                  "auf 4,51 V (×1), PWM von 20 auf "
                                                                  "230")),
             qPrintable(shown.readout()->plainText()));

    // The fitted curve over ADC3's data, from the step to the last reading fitted.
    const QImage image = shown.grab();
    const QRectF adc3 = shown.lane(1);
    const ChartScale values(chart->view().visibleRange(), shown.probe->range(1),
                            ChartFrame::valueArea(adc3));
    const ChartScale time = shown.timeScale();
    auto onTheCurve = [&](const QImage &image, double scale, double top) {
        int hits = 0, tries = 0;
        for (double x = time.x(tc.stepMs) + 3; x < time.x(tc.endMs) - 3; x += 6) {
            const double y = values.y(tc.voltsAt(time.msAt(x)));
            ++tries;
            hits += pixelsNear(image, QRectF(x * scale - 2, top + y * scale - 3, 4, 6), fit) > 0;
        }
        return std::pair(hits, tries);
    };
    const auto [hits, tries] = onTheCurve(image, 1, 0);
    QVERIFY2(tries > 20 && hits >= tries * 0.9,
             qPrintable(QStringLiteral("%1 of %2").arg(hits).arg(tries)));
    // In the saved picture too, and the readout's line under it.
    const QImage picture = ChartPicture(*chart).image();
    const double scale = double(picture.width()) / chart->width();
    const auto [pictureHits, pictureTries] =
        onTheCurve(picture, scale, (chart->fontMetrics().height() + 8) * scale);
    QVERIFY2(pictureHits >= pictureTries * 0.9,
             qPrintable(QStringLiteral("%1 of %2").arg(pictureHits).arg(pictureTries)));

    // For a look: the window with two cursors around the step, and its picture.
    chart->cursors().place(30'000);
    chart->cursors().place(60'000);
    QVERIFY(shown.mouseAway());
    const QString artifacts = qEnvironmentVariable("TINY13_ARTIFACTS", QDir::tempPath());
    shown.window->grab().save(artifacts + QStringLiteral("/history-measuring.png"));
    ChartPicture(*chart).image().save(artifacts + QStringLiteral("/history-measuring-picture.png"));

    // Escape takes it away again.
    QVERIFY(xinput::key(QStringLiteral("Escape")));
    QVERIFY(QTest::qWaitFor([&] { return !chart->timeConstant(); }, 3000));
    QVERIFY(!shown.readout()->isVisible());
    QCOMPARE(pixelsNear(shown.grab(), shown.lane(1), fit), 0);
}

void TestChartMeasuringWindow::aReasonInsteadOfANumber() {
    MeasuringWindow shown(boardHistory({"--rc-tau 2", {{0, 20}, {40.3, 230}}, 80}));
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    // Far from the step.
    chooseInNextMenu(QStringLiteral("Zeitkonstante messen"));
    QVERIFY(xinput::clickAt(chart, shown.at(10'000, 1), 3));
    QVERIFY(QTest::qWaitFor([&] { return chart->timeConstant().has_value(); }, 3000));
    QCOMPARE(chart->timeConstant()->problem, StepProblem::NoStep);
    QVERIFY2(shown.readout()->plainText().startsWith(
                 QStringLiteral("Zeitkonstante: Hier ist keine Stufe der PWM-Linie")),
             qPrintable(shown.readout()->plainText()));
    QVERIFY(shown.readout()->isVisible());
    QCOMPARE(pixelsNear(shown.grab(), shown.lane(1), ChartStyle(chart->palette()).colours.fit), 0);
    // Cursors that hold no step between them, and T: the same, in their words.
    chart->cursors().place(5000);
    chart->cursors().place(30'000);
    QVERIFY(xinput::key(QStringLiteral("t")));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return shown.readout()->plainText().contains(
                QStringLiteral("Zwischen den Cursorn liegt keine Stufe"));
        },
        3000));
}

void TestChartMeasuringWindow::statisticsFollowTheView() {
    // A minute of ADC2 at 100 counts, then two minutes at 900.
    HistoryStore store;
    for (int i = 0; i < 165; ++i) {
        TickReadings r;
        r.adc2 = i < 55 ? 100 : 900;
        r.adc3 = 300;
        r.freq = 1000;
        store.append(makeHistoryTick(r, 128, morning() + i * kTickMs, i * kTickMs));
    }
    MeasuringWindow shown(std::move(store));
    shown.window->findChild<QComboBox *>(QStringLiteral("historySpan"))->setCurrentIndex(0);
    QVERIFY(shown.show());
    HistoryChartWidget *chart = shown.chart();
    chart->repaint();
    const QColor text = chart->palette().color(QPalette::Text);
    // The line's left part: "jetzt" crosses it at the right.
    const QRectF under =
        ChartFrame::underLegendRect(shown.lane(0), shown.gap(), chart->fontMetrics());
    const QRectF line(under.left(), under.top(), under.width() * 0.6, under.height());
    // Its text alone: the time grid's dotted lines cross it too.
    const auto textIn = [&](const QImage &image) {
        QList<bool> dark;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark << near(image.pixelColor(x, y), text, 120);
        return dark;
    };
    const QImage now = chart->grab().toImage().copy(line.toAlignedRect());
    // A line of text under the legend.
    QVERIFY2(pixelsNear(now, now.rect(), text, 120) > 100,
             qPrintable(QString::number(pixelsNear(now, now.rect(), text, 120))));
    // Home: the first minute, other values, another line.
    QVERIFY(xinput::key(QStringLiteral("Home")));
    QVERIFY(QTest::qWaitFor([&] { return !chart->view().following(); }, 3000));
    chart->repaint();
    const QImage first = chart->grab().toImage().copy(line.toAlignedRect());
    QVERIFY(textIn(first) != textIn(now));
    // End: back at the newest, the line as before.
    QVERIFY(xinput::key(QStringLiteral("End")));
    QVERIFY(QTest::qWaitFor([&] { return chart->view().following(); }, 3000));
    chart->repaint();
    QCOMPARE(textIn(chart->grab().toImage().copy(line.toAlignedRect())), textIn(now));
    // And in the picture, under each lane's legend.
    const QImage picture = ChartPicture(*chart).image();
    const double scale = double(picture.width()) / chart->width();
    const double title = (chart->fontMetrics().height() + 8) * scale;
    for (int lane = 0; lane < 3; ++lane) {
        const QRectF under =
            ChartFrame::underLegendRect(shown.lane(lane), shown.gap(), chart->fontMetrics());
        const QRectF scaled(under.left() * scale, title + under.top() * scale,
                            under.width() * scale, under.height() * scale);
        QVERIFY2(pixelsNear(picture, scaled, text, 120) > 300, qPrintable(QString::number(lane)));
    }
}

void TestChartMeasuringWindow::screenReaderHearsTheChart() {
    MeasuringWindow shown(steady());
    QVERIFY(shown.show());
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(shown.chart());
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::Chart);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Verlaufsdiagramm"));
    const QString heard = a->text(QAccessible::Description);
    // The newest tick: ADC2 299 counts, 1.46 V; the span; the statistics of the view.
    QVERIFY2(heard.contains(QStringLiteral(": ADC2 1,46 V, ADC3 2,51 V bei Empfindlichkeit 1")),
             qPrintable(heard));
    QVERIFY2(heard.contains(QStringLiteral("Gezeigt: 2 min, 22.12.2026, ")), qPrintable(heard));
    QVERIFY2(heard.contains(QStringLiteral("Im Ausschnitt: ADC2 Minimum 0,98 V, Maximum 1,46 V")),
             qPrintable(heard));
    // It follows the view: the first minute alone.
    shown.window->findChild<QComboBox *>(QStringLiteral("historySpan"))->setCurrentIndex(0);
    QVERIFY(xinput::key(QStringLiteral("Home")));
    QVERIFY(QTest::qWaitFor([&] { return !shown.chart()->view().following(); }, 3000));
    const QString first = a->text(QAccessible::Description);
    QVERIFY2(first.contains(QStringLiteral("Gezeigt: 1 min, ")), qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("Im Ausschnitt: ADC2 Minimum 0,98 V, Maximum 1,24 V")),
             qPrintable(first));
}

void TestChartMeasuringWindow::buttonsHaveAltShortcuts() {
    MeasuringWindow shown(steady());
    RecordingOpener opener;
    opener.attachTo(shown.window.get());
    QVERIFY(shown.show());
    HistoryWindow *window = shown.window.get();
    // The texts as before, each with a letter of its own.
    const std::pair<const char *, const char *> buttons[] = {
        {"pause", "Anhalten"},
        {"saveImage", "Bild speichern…"},
        {"saveData", "Daten speichern…"},
        {"openRecording", "Aufzeichnung öffnen…"}};
    QSet<int> keys;
    for (const auto &[name, text] : buttons) {
        auto *button = window->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        QCOMPARE(QString(button->text()).remove(QLatin1Char('&')), QString::fromUtf8(text));
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        QVERIFY2(!key.isEmpty(), name);
        QVERIFY2(!keys.contains(key[0].toCombined()), name);
        keys.insert(key[0].toCombined());
    }
    // Alt+A holds the chart, Alt+W goes on.
    auto *pause = window->findChild<QPushButton *>(QStringLiteral("pause"));
    QVERIFY(xinput::key(QStringLiteral("alt+a")));
    QVERIFY(QTest::qWaitFor([&] { return pause->isChecked(); }, 3000));
    QCOMPARE(QString(pause->text()).remove(QLatin1Char('&')), QStringLiteral("Weiter"));
    QVERIFY(xinput::key(QStringLiteral("alt+w")));
    QVERIFY(QTest::qWaitFor([&] { return !pause->isChecked(); }, 3000));
    // Alt+Z: the span's box.
    QVERIFY(xinput::key(QStringLiteral("alt+z")));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return QApplication::focusWidget() ==
                   window->findChild<QComboBox *>(QStringLiteral("historySpan"));
        },
        3000));
    // Alt+B and Alt+D: the save dialogs, each writing its file.
    QTemporaryDir dir;
    for (const auto &[keys, name] :
         {std::pair{"alt+b", "bild.png"}, std::pair{"alt+d", "daten.csv"}}) {
        const QString path = dir.filePath(QLatin1String(name));
        answerFileDialog(path);
        QVERIFY(xinput::key(QLatin1String(keys)));
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000), keys);
        QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 5000));
    }
    // Alt+F: the dialog to open a recording.
    bool opened = false;
    whenOpen([&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        opened = true;
        dialog->reject();
        return true;
    });
    QVERIFY(xinput::key(QStringLiteral("alt+f")));
    QVERIFY(QTest::qWaitFor([&] { return opened; }, 5000));
}

QTEST_MAIN(TestChartMeasuringWindow)
#include "test_chart_measuring_window.moc"
