// SPDX-License-Identifier: MIT
// The history's store: ticks from the recording stand-in through the measurement cycle into it,
// what it keeps of each, and its size.
#include "historystore.h"
#include "historytable.h"
#include "measurementcycle.h"

#include <QTest>

#include <algorithm>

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
    void summaryKeepsTheOrder_data();
    void summaryKeepsTheOrder();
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

void TestHistory::summaryKeepsTheOrder_data() {
    // ADC2 counts tick by tick; whether the block of the summary over all of them (a block of
    // level 0 for 16 ticks, of level 1 for 64) has its low before its high.
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("lowFirst");
    const auto ticks = [](int n, std::initializer_list<std::pair<int, int>> at) {
        QList<int> counts(n, 500);
        for (const auto &[i, count] : at)
            counts[i] = count;
        return counts;
    };
    QList<int> rising, falling;
    for (int i = 0; i < 16; ++i) {
        rising << 100 + 10 * i;
        falling.prepend(100 + 10 * i);
    }
    QTest::newRow("rising") << rising << 0 << true;
    QTest::newRow("falling") << falling << 0 << false;
    QTest::newRow("a later tick brings the new low")
        << ticks(16, {{1, 900}, {10, 100}}) << 0 << false;
    QTest::newRow("a later tick brings the new high")
        << ticks(16, {{1, 100}, {10, 900}}) << 0 << true;
    QTest::newRow("both later, the high first") << ticks(16, {{5, 900}, {6, 100}}) << 0 << false;
    QTest::newRow("both later, the low first") << ticks(16, {{5, 100}, {6, 900}}) << 0 << true;
    // On a tie the earlier tick keeps the extreme: the high at 1 comes before the low at 2.
    QTest::newRow("ties keep the earlier")
        << ticks(16, {{1, 900}, {2, 100}, {3, 900}, {4, 100}}) << 0 << false;
    // Four blocks in one: the high in the first (a rising block), the new low in the last.
    QTest::newRow("a later block brings the new low")
        << ticks(64, {{15, 900}, {50, 100}}) << 1 << false;
    QTest::newRow("a later block brings the new high")
        << ticks(64, {{15, 100}, {50, 900}}) << 1 << true;
}

void TestHistory::summaryKeepsTheOrder() {
    QFETCH(QList<int>, counts);
    QFETCH(int, level);
    QFETCH(bool, lowFirst);
    HistoryStore store;
    for (int i = 0; i < counts.size(); ++i) {
        TickReadings r;
        r.adc2 = counts[i];
        r.adc3 = r.freq = 0;
        store.append(makeHistoryTick(r, std::nullopt, 0, i * 10));
    }
    QVERIFY(store.pyramid().levels() > std::size_t(level));
    const TickSummary &block = store.pyramid().block(std::size_t(level), 0);
    const Extent e = block.extents[std::size_t(Series::Adc2)];
    QCOMPARE(e.low, float(readingVolts(*std::min_element(counts.begin(), counts.end()))));
    QCOMPARE(e.high, float(readingVolts(*std::max_element(counts.begin(), counts.end()))));
    QVERIFY2(block.lowFirstOf(Series::Adc2) == lowFirst,
             lowFirst ? "the block's low came before its high, but it says the high did: a rising "
                        "edge drawn falling"
                      : "the block's high came before its low, but it says the low did: a falling "
                        "edge drawn rising");
}

void TestHistory::dayFitsInAFewMegabytes() {
    // 24 hours of 1100 ms ticks.
    QVERIFY(sizeof(HistoryTick) * 78545 <= 3 * 1024 * 1024);
    // And a year (28.7 million ticks) well under a GiB, with its summary.
    QVERIFY(sizeof(HistoryTick) * 28'669'091 * 4 / 3 < 1024.0 * 1024 * 1024);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
