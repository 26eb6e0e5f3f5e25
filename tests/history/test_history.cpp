// SPDX-License-Identifier: MIT
// The history's store: ticks from the recording stand-in through the measurement cycle into it,
// what it keeps of each, and its size.
#include "historystore.h"
#include "historytable.h"
#include "measurementcycle.h"

#include <QTest>

using namespace historytable;

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void init() { fake::reset(); }
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
    }

    void readingsTellMissingReplies();
    void frequencyAfterAShortFirstAnswer();
    void nearestTick();
    void dayFitsInAFewMegabytes();
};

void TestHistory::readingsTellMissingReplies() {
    const HistoryStore store = runTable();
    const auto &t = store.ticks();
    QCOMPARE(t.size(), kTable.size());
    QCOMPARE(answerOf(t[0]), Answer::Full);
    QCOMPARE(t[0].adc2Counts(), std::optional(1023));
    QCOMPARE(t[0].freqKHz(), std::optional(1234));
    // Silent: every read gave -1, so the numbers were -257; none of them is kept.
    QCOMPARE(answerOf(t[1]), Answer::None);
    QCOMPARE(t[1].adc2Counts(), std::nullopt);
    QCOMPARE(t[1].adc3ShownVolts(), std::nullopt);
    QCOMPARE(t[1].freqKHz(), std::nullopt);
    QCOMPARE(answerOf(t[3]), Answer::Partial);
    QCOMPARE(t[3].adc2Counts(), std::optional(512));
    QCOMPARE(t[3].adc3Counts(), std::nullopt); // 3 * 256 - 1 is no reading
    QCOMPARE(t[4].freqKHz(), std::optional(65535));
    QCOMPARE(t[4].pwmSetting(), std::optional(200));
    QCOMPARE(t[0].pwmSetting(), std::nullopt);
}

void TestHistory::frequencyAfterAShortFirstAnswer() {
    // The first frequency answer lacks its third byte: the second may be shifted by a late
    // byte, so it is no reading, though its own bytes came.
    fake::queueReplies({0, 100, 0, 200, 1, 2, -1, 1, 2, 0});
    TickRecord tick;
    std::int16_t adc3value = 0;
    runTick(tick, 3, adc3value);
    const TickReadings &got = tick.readings;
    QCOMPARE(got.adc2, std::optional<std::int32_t>(100));
    QCOMPARE(got.adc3, std::optional<std::int32_t>(200));
    QCOMPARE(got.freq, std::nullopt);
    QCOMPARE(got.sensitivity, 3);
    QCOMPARE(answerOf(makeHistoryTick(got, std::nullopt, 0, 0)), Answer::Partial);
}

void TestHistory::nearestTick() {
    const HistoryStore store = runTable();
    QCOMPARE(store.nearest(0), std::optional<std::size_t>(0));
    QCOMPARE(store.nearest(5000 + 1600), std::optional<std::size_t>(1));
    QCOMPARE(store.nearest(5000 + 1700), std::optional<std::size_t>(2));
    QCOMPARE(store.nearest(99999), std::optional<std::size_t>(4));
    QCOMPARE(HistoryStore().nearest(0), std::nullopt);
}

void TestHistory::dayFitsInAFewMegabytes() {
    // 24 hours of 1100 ms ticks.
    QVERIFY(sizeof(HistoryTick) * 78545 <= 3 * 1024 * 1024);
    // And a year (28.7 million ticks) well under a GiB, with its summary.
    QVERIFY(sizeof(HistoryTick) * 28'669'091 * 4 / 3 < 1024.0 * 1024 * 1024);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
