// SPDX-License-Identifier: MIT
// The history's store: ticks from the recording stand-in through the measurement cycle into it,
// what it keeps of each, and its size.
#include "historystore.h"
#include "historytable.h"
#include "measurementcycle.h"
#include "spanstatistics.h"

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
    void statisticsOfAStretch_data();
    void statisticsOfAStretch();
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

void TestHistory::statisticsOfAStretch_data() {
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::newRow("nothing") << 100 << 40 << 40;
    QTest::newRow("one tick") << 100 << 40 << 41;
    QTest::newRow("fewer ticks than a block") << 10 << 0 << 10;
    QTest::newRow("across two blocks' edge") << 1000 << 60 << 70;
    QTest::newRow("the whole store") << 100'000 << 0 << 100'000;
    QTest::newRow("odd ends") << 100'000 << 333 << 99'999;
    QTest::newRow("into the newest block") << 100'001 << 65'530 << 100'001;
    QTest::newRow("past the end") << 5000 << 4000 << 9000;
}

void TestHistory::statisticsOfAStretch() {
    QFETCH(int, ticks);
    QFETCH(int, first);
    QFETCH(int, end);
    // Readings that vary, some missing, a PWM set only after a while, the sensitivity moved.
    HistoryStore store;
    for (int i = 0; i < ticks; ++i) {
        TickReadings r;
        if (i % 13) {
            r.adc2 = (i * 37) % 1024;
            r.adc3 = i % 7 ? std::optional((i * 11) % 1024) : std::nullopt;
            r.freq = 990 + i % 21;
        }
        r.sensitivity = 1 + (i / 900) % 50;
        store.append(makeHistoryTick(r, i < 150 ? std::nullopt : std::optional(1 + i % 248), 0,
                                     std::int64_t(i) * kTickMs));
    }
    const SpanStatistics got = spanStatistics(store, std::size_t(first), std::size_t(end));
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
        // Tick by tick, as the summary must give it.
        Extent extent;
        double sum = 0;
        std::uint64_t count = 0;
        for (int i = first; i < std::min(end, ticks); ++i)
            if (const auto v = seriesValue(store.ticks()[std::size_t(i)], Series(k))) {
                extent.low = std::min(extent.low, float(*v));
                extent.high = std::max(extent.high, float(*v));
                sum += *v;
                ++count;
            }
        const QByteArray series = QByteArray::number(int(k));
        QVERIFY2(got[k].count == count, series);
        QVERIFY2(got[k].extent.low == extent.low && got[k].extent.high == extent.high, series);
        QCOMPARE(got[k].mean().has_value(), count > 0);
        if (count)
            QVERIFY2(std::abs(*got[k].mean() - sum / double(count)) < 1e-9 * (1 + sum / count),
                     series);
    }
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
