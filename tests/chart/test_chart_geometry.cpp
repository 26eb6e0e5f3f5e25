// SPDX-License-Identifier: MIT
// The chart's geometry, free of widgets: the lanes' lines, the PWM steps, the marks and their
// labels, the scales, the pixel columns read from the store's summary, and the view's span,
// scrolling and pause.
#include "chartcolumns.h"
#include "chartview.h"
#include "historychart.h"
#include "historystore.h"
#include "historytable.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace historytable;

namespace {

// The chart of the table: 1100 ms are 110 pixels, the lane 100 pixels high from 0 to 10.
const TimeRange kTime{5000, 5000 + 4 * kTickMs};
const QRectF kRect(0, 0, 440, 100);
double yOf(double value) {
    return 100 - value * 10;
}

bool samePoints(const std::vector<Polyline> &got, const std::vector<Polyline> &want) {
    if (got.size() != want.size())
        return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].size() != want[i].size())
            return false;
        for (std::size_t j = 0; j < got[i].size(); ++j)
            if (std::abs(got[i][j].x() - want[i][j].x()) > 0.01 ||
                std::abs(got[i][j].y() - want[i][j].y()) > 0.01)
                return false;
    }
    return true;
}

QString describe(const std::vector<Polyline> &lines) {
    QStringList parts;
    for (const Polyline &l : lines) {
        QStringList pts;
        for (const QPointF &p : l)
            pts << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
        parts << pts.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// Where `lines` of `series` leave the order of the ticks they were drawn from; empty where they
// keep it. Each point must take its value from a tick between its neighbours' places, no earlier
// than the tick of the point before it: a column drawn high then low where the low came first
// (or the other way round) finds none.
QString outOfOrder(const HistoryStore &store, Series series, const std::vector<Polyline> &lines,
                   const ChartScale &values) {
    const auto &ticks = store.ticks();
    std::size_t j = 0;
    for (const Polyline &line : lines)
        for (std::size_t k = 0; k < line.size(); ++k) {
            const double from = k > 0 ? line[k - 1].x() : -1e300;
            const double to = k + 1 < line.size() ? line[k + 1].x() : 1e300;
            while (j < ticks.size() && values.x(ticks[j].sessionMs) < from)
                ++j;
            std::size_t m = j;
            for (; m < ticks.size() && values.x(ticks[m].sessionMs) <= to; ++m) {
                const auto v = seriesValue(ticks[m], series);
                if (v && values.y(float(*v)) == line[k].y())
                    break;
            }
            if (m == ticks.size() || values.x(ticks[m].sessionMs) > to)
                return QStringLiteral("point (%1,%2) after tick %3")
                    .arg(line[k].x())
                    .arg(line[k].y())
                    .arg(j);
            j = m;
        }
    return {};
}

// A long session: the potentiometer's sweep, a PWM that steps, the sensitivity moved now and
// then, silent stretches and partial answers; `seed` varies where they fall.
HistoryStore longSession(int ticks, unsigned seed) {
    HistoryStore store;
    unsigned state = seed;
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    int sensitivity = 1;
    for (int i = 0; i < ticks; ++i) {
        TickReadings r;
        const int silent = next() % 997;
        if (silent > 3) { // now and then a tick or a stretch without an answer
            r.adc2 = int(511 + 511 * std::sin(i / 500.0)) + int(next() % 5);
            r.adc3 = (i / 3000 % 5) * 200 + int(next() % 30);
            r.freq = silent == 4 ? std::nullopt : std::optional(990 + int(next() % 20));
        }
        if (next() % 4000 == 0)
            sensitivity = 1 + int(next() % 50);
        r.sensitivity = sensitivity;
        const int pwm = i < 50 ? 0 : 1 + (i / 7000) % 248;
        store.append(
            makeHistoryTick(r, pwm ? std::optional(pwm) : std::nullopt, 0, std::int64_t(i) * 1100));
    }
    return store;
}

} // namespace

class TestChartGeometry : public QObject {
    Q_OBJECT
private slots:
    void init() { fake::reset(); }
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
    }

    void chartPoints_data();
    void chartPoints();
    void thinningKeepsPeaks();
    void columnsKeepTheOrder_data();
    void columnsKeepTheOrder();
    void summaryAgreesWithTheTicks_data();
    void summaryAgreesWithTheTicks();
    void missedTicksBreakTheLines_data();
    void missedTicksBreakTheLines();
    void missedTicksInsideABlock_data();
    void missedTicksInsideABlock();
    void markLabelsNeverOverlap();
    void viewScrollsAndFollows();
    void viewPauseHoldsTheSession();
    void viewZooms_data();
    void viewZooms();
    void viewShowsAndHidesSeries_data();
    void viewShowsAndHidesSeries();
    void rangeFitsItsLabels_data();
    void rangeFitsItsLabels();
};

void TestChartGeometry::chartPoints_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("German") << QStringLiteral("de_DE");
}

void TestChartGeometry::chartPoints() {
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    setCLocale(locale);
    const HistoryStore store = runTable();
    const ChartScale scale(kTime, {0, 10, 2}, kRect);
    const ChartColumns columns(store, ChartScale(kTime, {}, kRect));

    // ADC2: 5 V alone before the silent tick, then 0 V, 2.50 V (512 counts), 0.49 V.
    QVERIFY2(
        samePoints(columns.lines(Lane::Adc2, scale),
                   {{{0, yOf(5)}},
                    {{220, yOf(0)}, {330, yOf(512 * 5 / 1023.0)}, {440, yOf(100 * 5 / 1023.0)}}}),
        qPrintable(describe(columns.lines(Lane::Adc2, scale))));
    // ADC3 as shown: 2.50 V; gap; 1000 counts at sensitivity 2 = 9.78 V; gap; 10 V.
    QVERIFY2(samePoints(columns.lines(Lane::Adc3, scale),
                        {{{0, yOf(512 * 5 / 1023.0)}}, {{220, yOf(10000 / 1023.0)}}, {{440, 0}}}),
             qPrintable(describe(columns.lines(Lane::Adc3, scale))));
    // The frequency on a scale of 0 to 70000.
    const ChartScale freqScale(kTime, {0, 70000, 10000}, kRect);
    QVERIFY2(samePoints(columns.lines(Lane::Freq, freqScale), {{{0, 100 - 1234 / 700.0}},
                                                               {{220, 100 - 258 / 700.0}},
                                                               {{440, 100 - 65535 / 700.0}}}),
             qPrintable(describe(columns.lines(Lane::Freq, freqScale))));
    // PWM on 0 to 255: none sent for two ticks, then 17 held, then a step to 200.
    const ChartScale pwmScale(kTime, {0, 255, 85}, kRect);
    const double y17 = 100 - 17 * 100 / 255.0, y200 = 100 - 200 * 100 / 255.0;
    QVERIFY2(
        samePoints(columns.lines(Series::Pwm, pwmScale), {{{220, y17}, {440, y17}, {440, y200}}}),
        qPrintable(describe(columns.lines(Series::Pwm, pwmScale))));
    // The sensitivity went from 1 to 2 at the third tick.
    const auto &marks = columns.marks();
    QCOMPARE(marks.size(), std::size_t(1));
    QCOMPARE(marks[0].x, 220.0);
    QCOMPARE(marks[0].sensitivity, 2);
    // The lanes' scales: ADC3 from 0 to its 10 V, the frequency around its readings.
    const ValueRange adc3 =
        rangeAround(seriesExtent(store, Lane::Adc3, kTime), ValueRange{0, 5, 1});
    QCOMPARE(adc3.low, 0.0);
    QCOMPARE(adc3.high, 10.0);
    const ValueRange freq = rangeAround(seriesExtent(store, Lane::Freq, kTime));
    // 258 to 65535 kHz, in steps of 20000 (the round step of 1, 2 or 5 above a fifth).
    QCOMPARE(freq.low, 0.0);
    QCOMPARE(freq.high, 80000.0);
    QCOMPARE(freq.step, 20000.0);
}

void TestChartGeometry::thinningKeepsPeaks() {
    // 1000 ticks at 1 V across 10 pixels, one of them at 5 V.
    HistoryStore store;
    for (int i = 0; i < 1000; ++i) {
        TickReadings r;
        r.adc2 = i == 555 ? 1023 : 205;
        r.adc3 = r.freq = 0;
        store.append(makeHistoryTick(r, std::nullopt, 0, i * 10));
    }
    const TimeRange time{0, 9990};
    const ChartScale scale(time, {0, 5, 1}, QRectF(0, 0, 10, 100));
    const auto lines =
        ChartColumns(store, ChartScale(time, {}, scale.rect())).lines(Lane::Adc2, scale);
    QCOMPARE(lines.size(), std::size_t(1));
    QVERIFY2(lines[0].size() <= 40, qPrintable(QString::number(lines[0].size())));
    const bool peak = std::any_of(lines[0].begin(), lines[0].end(),
                                  [](const QPointF &p) { return std::abs(p.y()) < 0.01; });
    QVERIFY(peak);
    QCOMPARE(lines[0].front().x(), 0.0);
    QVERIFY(std::abs(lines[0].back().x() - 10) < 0.01);
}

void TestChartGeometry::columnsKeepTheOrder_data() {
    // ADC2 counts of ticks 10 ms apart over four pixel columns, and the line's points as (tick,
    // count): each column's first extreme at its first tick, its second at its last.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<int>("items"); // ticks and blocks read
    QTest::newRow("two ticks a column") << QList<int>{900, 100, 100, 900, 900, 100, 100, 900}
                                        << QList<QPoint>{{0, 900}, {1, 100}, {2, 100}, {3, 900},
                                                         {4, 900}, {5, 100}, {6, 100}, {7, 900}}
                                        << 8;
    // 64 ticks a column, read as blocks of 16: falling, rising, then the same within one block
    // whose later ticks bring the new low (or high).
    QList<int> blocks(256, 500);
    blocks[5] = 900, blocks[40] = 100;
    blocks[64 + 5] = 100, blocks[64 + 40] = 900;
    blocks[128 + 2] = 900, blocks[128 + 10] = 100;
    blocks[192 + 2] = 100, blocks[192 + 10] = 900;
    QTest::newRow("blocks a column")
        << blocks << QList<QPoint>{{0, 900},   {63, 100},  {64, 100},  {127, 900},
                                   {128, 900}, {191, 100}, {192, 100}, {255, 900}}
        << 16;
}

void TestChartGeometry::columnsKeepTheOrder() {
    QFETCH(QList<int>, counts);
    QFETCH(QList<QPoint>, points);
    QFETCH(int, items);
    HistoryStore store;
    for (int i = 0; i < counts.size(); ++i) {
        TickReadings r;
        r.adc2 = counts[i];
        r.adc3 = r.freq = 0;
        store.append(makeHistoryTick(r, std::nullopt, 0, i * 10));
    }
    const TimeRange time{0, std::int64_t(counts.size()) * 10};
    const ChartScale scale(time, {0, 5, 1}, QRectF(0, 0, 4, 100));
    std::vector<Polyline> want(1);
    for (const QPoint &p : points)
        want[0].emplace_back(scale.x(p.x() * 10), scale.y(readingVolts(p.y())));
    const ChartColumns columns(store, scale);
    QCOMPARE(columns.itemsRead(), std::size_t(items));
    const std::vector<Polyline> got = columns.lines(Series::Adc2, scale);
    QVERIFY2(samePoints(got, want),
             qPrintable(QStringLiteral("a column's low and high out of the order they came (a "
                                       "falling edge drawn rising, or a rising one falling): %1, "
                                       "want %2")
                            .arg(describe(got), describe(want))));
}

void TestChartGeometry::summaryAgreesWithTheTicks_data() {
    QTest::addColumn<int>("fromTick");
    QTest::addColumn<int>("toTick");
    QTest::addColumn<int>("widthPx");
    QTest::newRow("whole session") << 0 << 199'999 << 1000;
    QTest::newRow("inside, unaligned") << 12'345 << 187'654 << 700;
    QTest::newRow("a few ticks a pixel") << 5'003 << 9'001 << 900;
    QTest::newRow("narrow") << 100'001 << 160'007 << 37;
}

void TestChartGeometry::summaryAgreesWithTheTicks() {
    QFETCH(int, fromTick);
    QFETCH(int, toTick);
    QFETCH(int, widthPx);
    static const HistoryStore store = longSession(200'000, 13);
    const auto &ticks = store.ticks();
    const TimeRange time{ticks[std::size_t(fromTick)].sessionMs,
                         ticks[std::size_t(toTick)].sessionMs};
    const ChartScale scale(time, {0, 1, 1}, QRectF(10, 0, widthPx, 100));
    const ChartColumns columns(store, scale);
    // Each series' extent over the visible ticks, as the ticks themselves give it.
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
        Extent want;
        for (int i = fromTick; i <= toTick; ++i)
            if (const auto v = seriesValue(ticks[std::size_t(i)], Series(k))) {
                want.low = std::min(want.low, float(*v));
                want.high = std::max(want.high, float(*v));
            }
        const Extent got = columns.extent(Series(k));
        const Extent viaBlocks = seriesExtent(store, Series(k), time);
        QCOMPARE(got.low, want.low);
        QCOMPARE(got.high, want.high);
        QCOMPARE(viaBlocks.low, want.low);
        QCOMPARE(viaBlocks.high, want.high);
        // The lines reach both: no peak is lost.
        const ChartScale values(time, {double(want.low), double(want.high), 1}, scale.rect());
        double top = 1e9, bottom = -1e9;
        for (const Polyline &line : columns.lines(Series(k), values))
            for (const QPointF &p : line)
                if (p.x() >= scale.rect().left() && p.x() <= scale.rect().right()) {
                    top = std::min(top, p.y());
                    bottom = std::max(bottom, p.y());
                }
        QVERIFY2(std::abs(top - values.y(want.high)) < 0.01 &&
                     std::abs(bottom - values.y(want.low)) < 0.01,
                 qPrintable(QStringLiteral("series %1: %2 to %3").arg(k).arg(top).arg(bottom)));
        // And in the order the ticks brought them: a falling edge is not drawn rising.
        const QString order =
            outOfOrder(store, Series(k), columns.lines(Series(k), values), values);
        QVERIFY2(order.isEmpty(),
                 qPrintable(QStringLiteral("series %1 out of the ticks' order (a column's low and "
                                           "high swapped): %2")
                                .arg(k)
                                .arg(order)));
    }
    // Every tick without an answer lies in a shaded band.
    for (int i = fromTick; i <= toTick; ++i) {
        if (answerOf(ticks[std::size_t(i)]) != Answer::None)
            continue;
        const double x = scale.x(ticks[std::size_t(i)].sessionMs);
        const bool shaded =
            std::any_of(columns.gaps().begin(), columns.gaps().end(),
                        [x](const GapBand &g) { return g.fromX <= x && x <= g.toX; });
        QVERIFY2(shaded, qPrintable(QStringLiteral("tick %1 at %2").arg(i).arg(x)));
    }
    // Every change of the sensitivity has its mark in its pixel column, or one where the view
    // holds so many ticks a pixel that one stands for several.
    for (int i = std::max(fromTick, 1); i <= toTick; ++i) {
        if (ticks[std::size_t(i)].sensitivity == ticks[std::size_t(i - 1)].sensitivity)
            continue;
        const double x = scale.x(ticks[std::size_t(i)].sessionMs);
        const bool marked =
            std::any_of(columns.marks().begin(), columns.marks().end(),
                        [x](const SensitivityMark &m) { return std::abs(m.x - x) <= 1; });
        QVERIFY2(marked, qPrintable(QStringLiteral("change at tick %1").arg(i)));
    }
    // The work is the pixels', not the ticks': a few items a column and the blocks at the edges.
    const std::size_t visible = std::size_t(toTick - fromTick + 1);
    QVERIFY2(columns.itemsRead() <= std::min(visible + 2, std::size_t(16 * widthPx + 4096)),
             qPrintable(QStringLiteral("%1 items read").arg(columns.itemsRead())));
}

namespace {

// Points as (x, counts): where a line went, in the order it went.
QString pointsOf(const std::vector<Polyline> &lines) {
    QStringList parts;
    for (const Polyline &l : lines) {
        QStringList pts;
        for (const QPointF &p : l)
            pts << QStringLiteral("%1:%2").arg(std::lround(p.x())).arg(std::lround(100 - p.y()));
        parts << pts.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace

void TestChartGeometry::missedTicksBreakTheLines_data() {
    QTest::addColumn<double>("periods"); // between the third tick and the fourth
    QTest::addColumn<QString>("adc2");
    QTest::addColumn<QString>("pwm");
    QTest::newRow("1.4 periods: the timer late")
        << 1.4 << QStringLiteral("0:10 100:20 200:30 340:40 440:50 540:60")
        << QStringLiteral("0:50 540:50");
    QTest::newRow("1.5 periods") << 1.5 << QStringLiteral("0:10 100:20 200:30 350:40 450:50 550:60")
                                 << QStringLiteral("0:50 550:50");
    QTest::newRow("1.6 periods: one missed")
        << 1.6 << QStringLiteral("0:10 100:20 200:30 | 360:40 460:50 560:60")
        << QStringLiteral("0:50 200:50 | 360:50 560:50");
    QTest::newRow("80 s: the window stood still")
        << 80'000.0 / 1100 << QStringLiteral("0:10 100:20 200:30 | 7473:40 7573:50 7673:60")
        << QStringLiteral("0:50 200:50 | 7473:50 7573:50 7573:60 7673:60");
}

void TestChartGeometry::missedTicksBreakTheLines() {
    QFETCH(double, periods);
    QFETCH(QString, adc2);
    QFETCH(QString, pwm);
    // Six answered ticks, 100 pixels a period, their ADC2 1 to 6 tenths of 5 V; the PWM steps
    // from 50 to 60 at the fifth where ticks were missed 80 s long.
    HistoryStore store;
    std::int64_t ms = 0;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            ms += i == 3 ? std::llround(periods * 1100) : 1100;
        TickReadings r;
        r.adc2 = int(std::lround(1023 * (i + 1) / 10.0));
        r.adc3 = r.freq = 500;
        const int setting = periods > 70 && i >= 4 ? 60 : 50;
        store.append(makeHistoryTick(r, setting, 0, ms));
    }
    const TimeRange time{0, ms};
    const QRectF rect(0, 0, double(ms) / 11, 100);
    const ChartColumns columns(store, ChartScale(time, {}, rect));
    const auto &ticks = store.ticks();
    const ChartScale scale(time, {}, rect);
    // ADC2 on a lane of 100 pixels from 0 to 5 V: a tenth of 5 V is 10 pixels.
    QCOMPARE(pointsOf(columns.lines(Series::Adc2, ChartScale(time, {0, 5, 1}, rect))), adc2);
    QCOMPARE(pointsOf(columns.lines(Series::Pwm, ChartScale(time, {0, 100, 1}, rect))), pwm);
    QVERIFY(columns.gaps().empty()); // the board answered every time it was asked
    if (adc2.contains(QLatin1Char('|'))) {
        QCOMPARE(columns.missed().size(), std::size_t(1));
        QCOMPARE(columns.missed()[0].fromX, scale.x(ticks[2].sessionMs));
        QCOMPARE(columns.missed()[0].toX, scale.x(ticks[3].sessionMs));
    } else {
        QCOMPARE(columns.missed().size(), std::size_t(0));
    }
}

void TestChartGeometry::missedTicksInsideABlock_data() {
    QTest::addColumn<int>("width");     // in columns, each a pixel
    QTest::addColumn<int>("at");        // the tick after the missed ones
    QTest::addColumn<double>("pixels"); // how long they were, in the chart's columns
    QTest::addColumn<bool>("broken");
    QTest::addColumn<bool>("exact"); // the band from the tick before to the one after
    // A year's view: 10,000 ticks a column, the summary's blocks of 4096 ticks.
    QTest::newRow("80 s inside a block") << 100 << 501'234 << 80.0 / 11'000 << false << true;
    QTest::newRow("three columns inside a block") << 100 << 501'234 << 3.0 << true << true;
    QTest::newRow("three columns before a block") << 100 << 122 * 4096 << 3.0 << true << true;
    QTest::newRow("a column's tenth, right after a block's first tick")
        << 100 << 122 * 4096 + 1 << 0.1 << false << true;
    // Years' views: blocks of 262,144 ticks, the place too far in for the summary to say.
    QTest::newRow("a column's tenth, far inside a block")
        << 1 << 3 * 262'144 + 100'000 << 0.1 << false << false;
}

void TestChartGeometry::missedTicksInsideABlock() {
    QFETCH(int, width);
    QFETCH(int, at);
    QFETCH(double, pixels);
    QFETCH(bool, broken);
    QFETCH(bool, exact);
    constexpr int kTicks = 1'000'000;
    HistoryStore store;
    const auto missedMs = std::llround(pixels * kTicks / width * 1100);
    for (int i = 0; i < kTicks; ++i) {
        TickReadings r;
        r.adc2 = i < at ? 100 : 900; // so the break shows which side a point is on
        r.adc3 = r.freq = 500;
        const std::int64_t ms = std::int64_t(i) * 1100 + (i >= at ? missedMs : 0);
        store.append(makeHistoryTick(r, std::nullopt, 0, ms));
    }
    const auto &ticks = store.ticks();
    const TimeRange time{0, ticks.back().sessionMs};
    const ChartScale scale(time, {0, 5, 1}, QRectF(0, 0, width, 100));
    const ChartColumns columns(store, scale);
    const double before = scale.x(ticks[std::size_t(at - 1)].sessionMs);
    const double after = scale.x(ticks[std::size_t(at)].sessionMs);
    QCOMPARE(columns.missed().size(), std::size_t(1));
    const GapBand band = columns.missed()[0];
    if (exact) {
        QCOMPARE(band.fromX, before);
        QCOMPARE(band.toX, after);
    } else {
        // Its block's span then, within the pixel.
        QVERIFY2(band.fromX <= before && after <= band.toX && band.toX - band.fromX < 1,
                 qPrintable(QStringLiteral("%1 to %2").arg(band.fromX).arg(band.toX)));
    }
    // Still the pixels' work, not the ticks'.
    QVERIFY2(columns.itemsRead() < 2000, qPrintable(QString::number(columns.itemsRead())));

    const auto lines = columns.lines(Series::Adc2, scale);
    QCOMPARE(lines.size(), std::size_t(broken ? 2 : 1));
    for (const Polyline &line : lines)
        QVERIFY(std::is_sorted(line.begin(), line.end(),
                               [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); }));
    if (!broken)
        return; // inside a column: the band alone shows it
    // The first line ends at the tick before, the second begins at the one after, each on its
    // own value.
    const double low = scale.y(100 * 5 / 1023.0), high = scale.y(900 * 5 / 1023.0);
    QCOMPARE(lines[0].front().x(), 0.0);
    QCOMPARE(lines[0].back().x(), before);
    QVERIFY(std::all_of(lines[0].begin(), lines[0].end(),
                        [low](const QPointF &p) { return std::abs(p.y() - low) < 0.01; }));
    QCOMPARE(lines[1].front().x(), after);
    QVERIFY(std::abs(lines[1].back().x() - width) < 0.01);
    QVERIFY(std::all_of(lines[1].begin(), lines[1].end(),
                        [high](const QPointF &p) { return std::abs(p.y() - high) < 0.01; }));
}

void TestChartGeometry::markLabelsNeverOverlap() {
    // Six pixels a character; a lane from 0 to 200.
    const auto width = [](const QString &s) { return 6.0 * s.size(); };
    const std::vector<SensitivityMark> marks{
        {10, 2, 1},  {14, 5, 2}, {18, 10, 5}, // dragged: one label, from 1 to 10
        {80, 3, 10},                          // alone
        {94, 4, 3},                           // too close for two labels: with it
        {196, 7, 4},                          // no room before the edge
    };
    const std::vector<MarkLabel> labels = markLabels(marks, 200, width);
    QStringList texts;
    for (const MarkLabel &l : labels)
        texts << l.text;
    QCOMPARE(texts, (QStringList{QStringLiteral("×1→×10"), QStringLiteral("×10→×4")}));
    for (std::size_t i = 1; i < labels.size(); ++i)
        QVERIFY(labels[i - 1].x + width(labels[i - 1].text) < labels[i].x);
    QVERIFY(labels.back().x + width(labels.back().text) <= 200);
}

namespace {

// `count` answered ticks 1100 ms apart after the store's last, on a wall clock from `wallMs`.
void appendTicks(HistoryStore &store, int count, std::int64_t wallMs = 1'700'000'000'000) {
    const std::int64_t start = store.empty() ? 0 : store.ticks().back().sessionMs + kTickMs;
    for (int i = 0; i < count; ++i) {
        TickReadings r;
        r.adc2 = r.adc3 = r.freq = 100;
        const std::int64_t ms = start + i * kTickMs;
        store.append(makeHistoryTick(r, std::nullopt, wallMs + ms, ms));
    }
}

} // namespace

void TestChartGeometry::viewScrollsAndFollows() {
    HistoryStore store;
    appendTicks(store, 400); // 0 to 438.9 s
    ChartView view(store);
    QSignalSpy changed(&view, &ChartView::changed);
    QVERIFY(view.following());
    QCOMPARE(view.visibleRange().toMs, 438'900);
    QCOMPARE(view.shownSpanMs(), 120'000);
    // Back before the session's start: its first two minutes, no longer following.
    view.scrollTo(5'000);
    QCOMPARE(view.visibleRange().fromMs, 0);
    QCOMPARE(view.visibleRange().toMs, 120'000);
    QVERIFY(!view.following());
    QVERIFY(changed.count() > 0);
    // Ticks go on: the span stays where it was put.
    appendTicks(store, 10);
    QCOMPARE(view.visibleRange().toMs, 120'000);
    // A page on, a tenth back; End follows the newest tick again.
    QVERIFY(view.navigate(Qt::Key_PageDown));
    QVERIFY(view.navigate(Qt::Key_Left));
    QCOMPARE(view.visibleRange().toMs, 228'000);
    QVERIFY(view.navigate(Qt::Key_End));
    QVERIFY(view.following());
    QCOMPARE(view.visibleRange().toMs, store.ticks().back().sessionMs);
    QVERIFY(view.navigate(Qt::Key_Home));
    QCOMPARE(view.visibleRange().fromMs, 0);
    QVERIFY(!view.navigate(Qt::Key_A));
    // The whole session: from its first tick to its newest; scrolling does nothing there.
    view.setSpanMs(0);
    QCOMPARE(view.visibleRange().fromMs, 0);
    QCOMPARE(view.visibleRange().toMs, store.ticks().back().sessionMs);
    view.scrollBy(-1);
    QCOMPARE(view.visibleRange().toMs, store.ticks().back().sessionMs);
    // The clocks: the system's less the session's, from the newest tick.
    QCOMPARE(view.clockOffsetMs(), 1'700'000'000'000);
}

void TestChartGeometry::viewPauseHoldsTheSession() {
    HistoryStore store;
    appendTicks(store, 200);
    ChartView view(store);
    const TimeRange before = view.visibleRange();
    view.setPaused(true);
    // The clocks read a moment apart at the later ticks: the paused chart's grid and title keep
    // the offset of the ticks it shows.
    appendTicks(store, 50, 1'700'000'000'001);
    QVERIFY(view.paused() && !view.following());
    QCOMPARE(view.tickLimit(), std::size_t(200));
    QVERIFY2(view.clockOffsetMs() == 1'700'000'000'000,
             "the paused view's clocks taken from a tick after the pause");
    QCOMPARE(view.sessionRange().toMs, 199 * kTickMs);
    QCOMPARE(view.visibleRange().toMs, before.toMs);
    // Even at its end a paused view follows nothing.
    view.scrollTo(view.sessionRange().toMs);
    QVERIFY(!view.following());
    view.setPaused(false);
    QVERIFY(view.following());
    QCOMPARE(view.tickLimit(), std::size_t(250));
    QCOMPARE(view.visibleRange().toMs, 249 * kTickMs);
}

void TestChartGeometry::viewZooms_data() {
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("key");
    QTest::addColumn<qint64>("shownMs");
    QTest::newRow("in") << qint64(120'000) << int(Qt::Key_Plus) << qint64(60'000);
    QTest::newRow("out") << qint64(120'000) << int(Qt::Key_Minus) << qint64(240'000);
    QTest::newRow("never under ten seconds")
        << qint64(12'000) << int(Qt::Key_Plus) << qint64(10'000);
    QTest::newRow("from the whole session")
        << qint64(0) << int(Qt::Key_Plus) << qint64((99 * kTickMs + 1) / 2);
}

void TestChartGeometry::viewZooms() {
    QFETCH(qint64, spanMs);
    QFETCH(int, key);
    QFETCH(qint64, shownMs);
    HistoryStore store;
    appendTicks(store, 100);
    ChartView view(store);
    view.setSpanMs(spanMs);
    QVERIFY(view.navigate(key));
    QCOMPARE(view.shownSpanMs(), shownMs);
    QCOMPARE(view.spanMs(), shownMs);
}

void TestChartGeometry::viewShowsAndHidesSeries_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("series");
    // The legend's order: ADC2, ADC3, the PWM beside it, the frequency.
    QTest::newRow("1") << int(Qt::Key_1) << int(Series::Adc2);
    QTest::newRow("2") << int(Qt::Key_2) << int(Series::Adc3);
    QTest::newRow("3") << int(Qt::Key_3) << int(Series::Pwm);
    QTest::newRow("4") << int(Qt::Key_4) << int(Series::Freq);
}

void TestChartGeometry::viewShowsAndHidesSeries() {
    QFETCH(int, key);
    QFETCH(int, series);
    HistoryStore store;
    appendTicks(store, 10);
    ChartView view(store);
    QSignalSpy changed(&view, &ChartView::changed);
    QVERIFY(std::find(ChartView::kKeys.begin(), ChartView::kKeys.end(), key) !=
            ChartView::kKeys.end());
    QVERIFY(view.navigate(key));
    for (std::size_t s = 0; s < kSeriesCount; ++s)
        QCOMPARE(view.shows(Series(s)), int(s) != series);
    QCOMPARE(changed.count(), 1);
    view.setShown(Series(series), false); // already hidden: no change
    QCOMPARE(changed.count(), 1);
    QVERIFY(view.navigate(key));
    for (std::size_t s = 0; s < kSeriesCount; ++s)
        QVERIFY(view.shows(Series(s)));
    QCOMPARE(changed.count(), 2);
    QVERIFY(!view.navigate(Qt::Key_5));
}

void TestChartGeometry::rangeFitsItsLabels_data() {
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("label");
    QTest::addColumn<QString>("expected"); // low, high, step
    QTest::newRow("room for all") << 0.0 << 5.0 << 200.0 << 16.0 << "0 5 1";
    QTest::newRow("no limit") << 0.0 << 5.0 << 0.0 << 16.0 << "0 5 1";
    QTest::newRow("a low lane") << 0.0 << 5.0 << 60.0 << 16.0 << "0 6 2";
    QTest::newRow("lower still") << 0.0 << 5.0 << 30.0 << 16.0 << "0 5 5";
    QTest::newRow("no room even for two") << 0.0 << 5.0 << 10.0 << 16.0 << "0 5 5";
    QTest::newRow("frequency") << 995.0 << 1040.0 << 70.0 << 16.0 << "980 1040 20";
}

void TestChartGeometry::rangeFitsItsLabels() {
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, height);
    QFETCH(double, label);
    QFETCH(QString, expected);
    const ValueRange r = rangeAround(Extent{float(low), float(high)}, std::nullopt, height, label);
    QCOMPARE(QStringLiteral("%1 %2 %3").arg(r.low).arg(r.high).arg(r.step), expected);
    // The values are inside; the labels stand apart unless even two do not fit.
    QVERIFY(r.low <= low && r.high >= high);
    const double steps = std::round((r.high - r.low) / r.step);
    if (height > 0 && steps > 1)
        QVERIFY(height / steps >= label * 1.15);
}

QTEST_GUILESS_MAIN(TestChartGeometry)
#include "test_chart_geometry.moc"
