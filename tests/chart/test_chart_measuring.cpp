// SPDX-License-Identifier: MIT
// Measuring in the chart, free of widgets: the two cursors (placed, grabbed, moved by the keys,
// keeping the view with them, removed), what they read with their differences, each lane's
// statistics line, the chart in words for a screen reader, and the spans' texts.
#include "chartcursors.h"
#include "chartdescription.h"
#include "cursorreadout.h"
#include "historychart.h"
#include "historytable.h"
#include "statisticstext.h"
#include "timetexts.h"

#include <QSignalSpy>
#include <QTest>

using namespace historytable;

namespace {

// `count` ticks 1100 ms apart from 0 ms, ADC2 counting up from `adc2` by one each.
HistoryStore steadyTicks(int count, int adc2 = 100) {
    HistoryStore store;
    for (int i = 0; i < count; ++i) {
        TickReadings r;
        r.adc2 = adc2 + i;
        r.adc3 = 512;
        r.freq = 1000;
        store.append(makeHistoryTick(r, 128, 1'700'000'000'000 + i * kTickMs, i * kTickMs));
    }
    return store;
}

QString clockOf(const HistoryStore &store, std::size_t tick) {
    return QDateTime::fromMSecsSinceEpoch(store.ticks()[tick].wallMs)
        .toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

class TestChartMeasuring : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fake::reset();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void cursorsArePlacedAndGrabbed();
    void cursorsByTheKeys();
    void aCursorKeepsTheViewWithIt();
    void readout_data();
    void readout();
    void readoutOfTheSeriesShown();
    void statisticsLine_data();
    void statisticsLine();
    void hiddenSeriesLeftOut();
    void description();
    void durations_data();
    void durations();
};

void TestChartMeasuring::cursorsArePlacedAndGrabbed() {
    const HistoryStore store = steadyTicks(100);
    ChartView view(store);
    ChartCursors cursors(view);
    QSignalSpy changed(&cursors, &ChartCursors::changed);
    QCOMPARE(cursors.count(), 0);
    QCOMPARE(cursors.selected(), -1);
    // At the tick nearest the click.
    QCOMPARE(cursors.place(10 * kTickMs + 400), 0);
    QCOMPARE(cursors.tick(0), std::optional<std::size_t>(10));
    QCOMPARE(cursors.at(0), std::optional<std::int64_t>(10 * kTickMs));
    QCOMPARE(cursors.place(30 * kTickMs - 500), 1);
    QCOMPARE(cursors.tick(1), std::optional<std::size_t>(30));
    QCOMPARE(cursors.selected(), 1);
    QCOMPARE(changed.count(), 2);
    // With both set a click moves the nearer one.
    QCOMPARE(cursors.place(14 * kTickMs), 0);
    QCOMPARE(cursors.tick(0), std::optional<std::size_t>(14));
    QCOMPARE(cursors.tick(1), std::optional<std::size_t>(30));
    // The mouse takes the one within its reach, the nearest first.
    QCOMPARE(cursors.near(30 * kTickMs + 300, 500), std::optional<int>(1));
    QCOMPARE(cursors.near(22 * kTickMs, 500), std::nullopt);
    cursors.moveTo(1, 40 * kTickMs + 100);
    QCOMPARE(cursors.tick(1), std::optional<std::size_t>(40));
    // Beyond the ticks: the last of them.
    cursors.moveTo(1, 1'000'000);
    QCOMPARE(cursors.tick(1), std::optional<std::size_t>(99));
    cursors.clear();
    QCOMPARE(cursors.count(), 0);
    QCOMPARE(cursors.selected(), -1);
    // No ticks, no cursor.
    const HistoryStore empty;
    ChartView emptyView(empty);
    ChartCursors none(emptyView);
    QCOMPARE(none.place(0), -1);
}

void TestChartMeasuring::cursorsByTheKeys() {
    const HistoryStore store = steadyTicks(300); // 0 to 328.9 s; the view the last 2 minutes
    ChartView view(store);
    ChartCursors cursors(view);
    const TimeRange shown = view.visibleRange();
    QVERIFY(!cursors.key(Qt::Key_Right, Qt::ShiftModifier)); // nothing selected
    // C and C again put them a third and two thirds into the view.
    QVERIFY(cursors.key(Qt::Key_C, Qt::NoModifier));
    QVERIFY(cursors.key(Qt::Key_C, Qt::NoModifier));
    const auto third = [&](int n) { return shown.fromMs + (shown.toMs - shown.fromMs) * n / 3; };
    QVERIFY(std::abs(*cursors.at(0) - third(1)) <= kTickMs / 2);
    QVERIFY(std::abs(*cursors.at(1) - third(2)) <= kTickMs / 2);
    QCOMPARE(cursors.selected(), 1);
    // Shift and the arrows move the selected one a tick; C selects the first again.
    const std::size_t second = *cursors.tick(1);
    QVERIFY(cursors.key(Qt::Key_Right, Qt::ShiftModifier));
    QCOMPARE(*cursors.tick(1), second + 1);
    QVERIFY(cursors.key(Qt::Key_C, Qt::NoModifier));
    QCOMPARE(cursors.selected(), 0);
    const std::size_t first = *cursors.tick(0);
    QVERIFY(cursors.key(Qt::Key_Left, Qt::ShiftModifier));
    QCOMPARE(*cursors.tick(0), first - 1);
    // Page keys: a tenth of the span, 12 s, about 11 ticks.
    QVERIFY(cursors.key(Qt::Key_PageDown, Qt::ShiftModifier));
    QVERIFY(std::abs(int(*cursors.tick(0)) - int(first - 1 + 11)) <= 1);
    QCOMPARE(*cursors.tick(1), second + 1);
    // The arrows alone are the view's, Escape removes both.
    QVERIFY(!cursors.key(Qt::Key_Left, Qt::NoModifier));
    QVERIFY(cursors.key(Qt::Key_Escape, Qt::NoModifier));
    QCOMPARE(cursors.count(), 0);
}

void TestChartMeasuring::aCursorKeepsTheViewWithIt() {
    const HistoryStore store = steadyTicks(300);
    ChartView view(store);
    ChartCursors cursors(view);
    QVERIFY(cursors.key(Qt::Key_C, Qt::NoModifier));
    // Past the view's left edge: the view follows, the cursor stays inside it.
    for (int i = 0; i < 60; ++i)
        QVERIFY(cursors.key(Qt::Key_Left, Qt::ShiftModifier));
    const TimeRange shown = view.visibleRange();
    QVERIFY(!view.following());
    QVERIFY2(*cursors.at(0) >= shown.fromMs && *cursors.at(0) <= shown.toMs,
             qPrintable(QStringLiteral("%1 in %2 to %3")
                            .arg(*cursors.at(0))
                            .arg(shown.fromMs)
                            .arg(shown.toMs)));
}

void TestChartMeasuring::readout_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second"); // -1: none
    QTest::addColumn<QStringList>("rows");
    // The table: 5 V, ADC3 512 at ×1, 1234 kHz, no PWM; silent; 0 V, 1000 at ×2, 258 kHz,
    // PWM 17; only ADC2's 512; 100, 1023 at ×2, 65535 kHz, PWM 200.
    QTest::newRow("one cursor") << 0 << -1
                                << QStringList{"|Zeit|ADC2|ADC3|Frequenz|PWM",
                                               "Cursor 1|@0|5,00 V|2,50 V (×1)|1234 kHz|–"};
    QTest::newRow("across a new sensitivity")
        << 0 << 4
        << QStringList{"|Zeit|ADC2|ADC3|Frequenz|PWM", "Cursor 1|@0|5,00 V|2,50 V (×1)|1234 kHz|–",
                       "Cursor 2|@4|0,49 V|10,00 V (×2)|65535 kHz|200",
                       "Differenz|Δt 4,4 s|ΔU -4,51 V|ΔU +7,50 V (×1 → ×2)|Δf +64301 kHz|ΔPWM –"};
    QTest::newRow("the second one earlier")
        << 4 << 2
        << QStringList{"|Zeit|ADC2|ADC3|Frequenz|PWM",
                       "Cursor 1|@4|0,49 V|10,00 V (×2)|65535 kHz|200",
                       "Cursor 2|@2|0,00 V|9,78 V (×2)|258 kHz|17",
                       "Differenz|Δt -2,2 s|ΔU -0,49 V|ΔU -0,22 V|Δf -65277 kHz|ΔPWM -183"};
    QTest::newRow("silent and partial")
        << 1 << 3
        << QStringList{"|Zeit|ADC2|ADC3|Frequenz|PWM",
                       "Cursor 1|@1|keine Antwort|keine Antwort|keine Antwort|–",
                       "Cursor 2|@3|2,50 V|keine Antwort|keine Antwort|17",
                       "Differenz|Δt 2,2 s|ΔU –|ΔU –|Δf –|ΔPWM –"};
}

void TestChartMeasuring::readout() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QStringList, rows);
    const HistoryStore store = runTable();
    ChartView view(store);
    ChartCursors cursors(view);
    QVERIFY(cursors.place(store.ticks()[std::size_t(first)].sessionMs) == 0);
    if (second >= 0)
        QVERIFY(cursors.place(store.ticks()[std::size_t(second)].sessionMs) == 1);
    const CursorReadout readout = cursorReadout(store, cursors);
    QStringList got;
    for (const QStringList &row : readout.rows)
        got << row.join(QLatin1Char('|'));
    for (QString &row : rows)
        for (int t = 0; t < int(store.size()); ++t)
            row.replace(QStringLiteral("@%1").arg(t), clockOf(store, std::size_t(t)));
    QCOMPARE(got, rows);
    // In words, a row a line, each value named by its column.
    const QStringList lines = readout.plainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), rows.size() - 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("Cursor 1: Zeit ") + clockOf(store, first) +
                                 QStringLiteral(", ADC2 ")),
             qPrintable(lines[0]));
}

void TestChartMeasuring::readoutOfTheSeriesShown() {
    const HistoryStore store = runTable();
    ChartView view(store);
    ChartCursors cursors(view);
    QVERIFY(cursors.place(store.ticks()[0].sessionMs) == 0);
    QCOMPARE(cursorReadout(store, ChartCursors(view)).empty(), true); // no cursor: nothing
    const CursorReadout readout = cursorReadout(store, cursors, {true, false, true, false});
    QCOMPARE(readout.rows[0], (QStringList{"", "Zeit", "ADC2", "Frequenz"}));
    QCOMPARE(readout.rows[1].size(), 4);
}

void TestChartMeasuring::statisticsLine_data() {
    QTest::addColumn<int>("lane");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("text");
    // Over the table's ticks: ADC2 5 V, 0 V, 2.50 V, 0.49 V; ADC3 2.50 V, 9.78 V, 10 V; the
    // frequency 1234, 258, 65535; the PWM 17, 17, 200.
    QTest::newRow("ADC2") << 0 << int(StatisticsForm::Full)
                          << "Min. 0,00 V · Max. 5,00 V · Mittel 2,00 V";
    QTest::newRow("ADC3 with the PWM")
        << 1 << int(StatisticsForm::Full)
        << "Min. 2,50 V · Max. 10,00 V · Mittel 7,43 V   PWM: Min. 17 · Max. 200 · Mittel 78,0";
    QTest::newRow("the frequency, no group separator")
        << 2 << int(StatisticsForm::Full) << "Min. 258 kHz · Max. 65535 kHz · Mittel 22342,3 kHz";
    QTest::newRow("compact") << 1 << int(StatisticsForm::Compact)
                             << "2,50 … 10,00 V, Ø 7,43 V   PWM: 17 … 200, Ø 78,0";
    QTest::newRow("in words") << 0 << int(StatisticsForm::Words)
                              << "Minimum 0,00 V, Maximum 5,00 V, Mittelwert 2,00 V";
}

void TestChartMeasuring::statisticsLine() {
    QFETCH(int, lane);
    QFETCH(int, form);
    QFETCH(QString, text);
    const HistoryStore store = runTable();
    const SpanStatistics s = statisticsIn(store, {0, 100'000});
    QCOMPARE(statisticsText(s, Lane(lane), StatisticsForm(form)), text);
    // A view without readings says so.
    QCOMPARE(statisticsText(statisticsIn(store, {6000, 6200}), Lane(lane), StatisticsForm(form)),
             QStringLiteral("keine Messwerte im Ausschnitt"));
}

void TestChartMeasuring::hiddenSeriesLeftOut() {
    const HistoryStore store = runTable();
    ChartView view(store);
    view.setSpanMs(0);
    const SpanStatistics s = statisticsIn(store, {0, 100'000});
    // ADC3 hidden: its lane's line keeps the PWM's; the PWM hidden too, none.
    view.setShown(Series::Adc3, false);
    QCOMPARE(statisticsText(s, Lane::Adc3, StatisticsForm::Full, view.shownSeries()),
             QStringLiteral("PWM: Min. 17 · Max. 200 · Mittel 78,0"));
    view.setShown(Series::Pwm, false);
    QCOMPARE(statisticsText(s, Lane::Adc3, StatisticsForm::Full, view.shownSeries()), QString());
    // ADC2 hidden: no line for its lane, no column in the readout, no word for a screen reader.
    view.setShown(Series::Adc2, false);
    QCOMPARE(statisticsText(s, Lane::Adc2, StatisticsForm::Full, view.shownSeries()), QString());
    QCOMPARE(statisticsText(s, Lane::Freq, StatisticsForm::Full, view.shownSeries()),
             QStringLiteral("Min. 258 kHz · Max. 65535 kHz · Mittel 22342,3 kHz"));
    ChartCursors cursors(view);
    QVERIFY(cursors.place(store.ticks()[0].sessionMs) == 0);
    QCOMPARE(cursorReadout(store, cursors, view.shownSeries()).rows[0],
             (QStringList{"", "Zeit", "Frequenz"}));
    const QString heard = chartDescription(view, s);
    QVERIFY2(heard.contains(QStringLiteral("Im Ausschnitt: Frequenz Minimum 258 kHz")),
             qPrintable(heard));
    QVERIFY2(!heard.contains(QStringLiteral("ADC2 Minimum")), qPrintable(heard));
}

void TestChartMeasuring::description() {
    const HistoryStore store = steadyTicks(200, 400);
    ChartView view(store);
    const QString text = chartDescription(view, statisticsIn(store, view.visibleRange()));
    // The newest tick: ADC2 599 counts, 2.93 V; ADC3 512 counts, 2.50 V at ×1.
    QVERIFY2(text.startsWith(QStringLiteral("Zuletzt, um ") + clockOf(store, 199) +
                             QStringLiteral(": ADC2 2,93 V, ADC3 2,50 V bei Empfindlichkeit 1, "
                                            "Frequenz 1000 kHz, PWM 128.")),
             qPrintable(text));
    // The span, and the statistics over it: the last 2 minutes are ADC2 490 to 599 counts.
    const TimeRange shown = view.visibleRange();
    QVERIFY2(text.contains(QStringLiteral("Gezeigt: 2 min, ") +
                           timeSpanText(shown.fromMs + view.clockOffsetMs(),
                                        shown.toMs + view.clockOffsetMs())),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral(
                 "Im Ausschnitt: ADC2 Minimum 2,39 V, Maximum 2,93 V, Mittelwert 2,66 V; ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("PWM Minimum 128, Maximum 128, Mittelwert 128,0.")),
             qPrintable(text));
    const HistoryStore empty;
    QCOMPARE(chartDescription(ChartView(empty), {}), QStringLiteral("Noch keine Messwerte."));
}

void TestChartMeasuring::durations_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("tenths");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << qint64(15'000) << false << "15 s";
    QTest::newRow("minutes") << qint64(450'000) << false << "7 min 30 s";
    QTest::newRow("whole minutes") << qint64(240'000) << false << "4 min";
    QTest::newRow("hours") << qint64(8'100'000) << false << "2 h 15 min";
    QTest::newRow("a day") << qint64(86'400'000) << false << "1 Tag";
    QTest::newRow("days") << qint64(273'600'000) << false << "3 Tage 4 h";
    QTest::newRow("tenths") << qint64(11'040) << true << "11,0 s";
    QTest::newRow("minutes and tenths") << qint64(125'260) << true << "2 min 5,3 s";
    QTest::newRow("negative") << qint64(-2'200) << true << "-2,2 s";
    QTest::newRow("an hour in tenths") << qint64(3'700'000) << true << "1 h 1 min";
}

void TestChartMeasuring::durations() {
    QFETCH(qint64, ms);
    QFETCH(bool, tenths);
    QFETCH(QString, text);
    QCOMPARE(durationText(ms, tenths), text);
}

QTEST_GUILESS_MAIN(TestChartMeasuring)
#include "test_chart_measuring.moc"
