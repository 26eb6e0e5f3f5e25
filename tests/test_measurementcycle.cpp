// SPDX-License-Identifier: MIT
#include "fake_tarvos.h"
#include "measurementcycle.h"
#include "numtext.h"
#include "ticks.h"

#include <QTest>

#include <optional>

namespace {

// One tick with the library's calls recorded between its hand-overs.
TickRecord tick(int sensitivity, std::int16_t &adc3value) {
    TickRecord r;
    // The observer writes into the same list that gets the "-> ..." entries, so library calls and
    // hand-overs end up in one sequence whose order can be compared.
    fake::setObserver([&r](const std::string &call) { r.handOvers.push_back(call); });
    runTick(r, sensitivity, adc3value);
    // The observer holds a reference to the local r, so it has to go before this function returns.
    fake::setObserver(nullptr);
    return r;
}

} // namespace

// Runs single ticks against the fake library: a test queues the board's replies, calls tick() and
// compares the texts, the scaled ADC3 value and the bar. The two text formatters are tested
// directly, without a tick.
class TestMeasurementCycle : public QObject {
    Q_OBJECT
private slots:
    // The expected texts have a decimal point, so the default locale is fixed here instead of
    // taken from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Qt Test calls this before each test function and each data row; silentBoard relies on
    // finding no queued replies.
    void init() { fake::reset(); }

    void numtextForms_data();
    void numtextForms();
    void volttextLocales_data();
    void volttextLocales();

    void oneTickTrafficAndHandOverOrder();
    void readouts_data();
    void readouts();
    void scalingDoesNotBuildUpAcrossTicks();
    void silentBoard();
    void readoutUsesGermanDecimalComma();
};

void TestMeasurementCycle::numtextForms_data() {
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("text");
    // A number that isn't negative gets a blank where the minus sign would stand: 7 gives " 7", -3
    // gives "-3".
    QTest::newRow("seven") << qint64(7) << " 7";
    QTest::newRow("zero") << qint64(0) << " 0";
    QTest::newRow("negative") << qint64(-3) << "-3";
    QTest::newRow("no grouping") << qint64(1234567) << " 1234567";
    QTest::newRow("silent board frequency") << qint64(-257) << "-257";
}

void TestMeasurementCycle::numtextForms() {
    QFETCH(qint64, number);
    QFETCH(QString, text);
    QCOMPARE(numtext(number), text);
}

void TestMeasurementCycle::volttextLocales_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("volts");
    QTest::addColumn<QString>("text");
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("en 2.5") << en << 2.5 << " 2.50 V   ";
    QTest::newRow("de 2.5") << de << 2.5 << " 2,50 V   ";
    QTest::newRow("en zero") << en << 0.0 << " 0.00 V   ";
    QTest::newRow("en rounds") << en << 125.1222 << " 125.12 V   ";
    QTest::newRow("en no grouping") << en << 1234.5 << " 1234.50 V   ";
    QTest::newRow("de no grouping") << de << 1234.5 << " 1234,50 V   ";
    QTest::newRow("en negative") << en << -1.2561 << " -1.26 V   ";
    // Only the separator comes from the locale; the digits stay ASCII digits.
    const QLocale ar(QLocale::Arabic, QLocale::Egypt);
    // The expected text takes the separator from the locale itself, so the row holds whichever
    // character Qt's locale data has.
    QTest::newRow("ar digits stay ASCII")
        << ar << 2.5 << QStringLiteral(" 2") + ar.decimalPoint() + QStringLiteral("50 V   ");
}

void TestMeasurementCycle::volttextLocales() {
    QFETCH(QLocale, locale);
    QFETCH(double, volts);
    QFETCH(QString, text);
    QCOMPARE(volttext(volts, locale), text);
}

void TestMeasurementCycle::oneTickTrafficAndHandOverOrder() {
    fake::queueReplies(tickReplies(512, 1000, 1234));
    std::int16_t adc3value = 0;
    const TickRecord r = tick(1, adc3value);
    // Each text is handed over as soon as its exchange ends: after call 5, 9 and 19 of the tick.
    std::vector<std::string> expected = kTickCalls;
    // Inserted from the back, so that 9 and 5 still count calls only. From the front, "-> Text2"
    // would shift the later places to 10 and 21.
    expected.insert(expected.begin() + 19, {"-> Text5", "-> Shape2"});
    expected.insert(expected.begin() + 9, "-> Text3");
    expected.insert(expected.begin() + 5, "-> Text2");
    QCOMPARE(r.handOvers, expected);
    QCOMPARE(fake::pendingReplies(), std::size_t(0));
}

void TestMeasurementCycle::readouts_data() {
    QTest::addColumn<ReadoutCase>("c");
    for (const ReadoutCase &c : kReadoutCases)
        QTest::newRow(c.name) << c;
}

void TestMeasurementCycle::readouts() {
    QFETCH(ReadoutCase, c);
    fake::queueReplies(tickReplies(c.adc2, c.adc3, c.freq));
    std::int16_t value = 0;
    const TickRecord r = tick(c.sensitivity, value);
    QCOMPARE(r.texts.joined(), c.texts.joined());
    QCOMPARE(int(value), c.adc3value);
    QCOMPARE(r.bar, c.bar);
}

void TestMeasurementCycle::scalingDoesNotBuildUpAcrossTicks() {
    // Declared outside the loop, so each tick starts with the last one's result. Scaling that
    // again would give 4000 on the second tick instead of 1000 * 2 = 2000.
    std::int16_t adc3value = 0;
    for (int i = 0; i < 3; ++i) {
        fake::queueReplies(tickReplies(0, 1000, 0));
        const TickRecord r = tick(2, adc3value);
        QCOMPARE(int(adc3value), 2000);
        // A missing bar becomes -1 and fails the comparison.
        QCOMPARE(r.bar.value_or(-1), 4800.0);
    }
}

void TestMeasurementCycle::silentBoard() {
    // Every read times out (-1): readings of -257, and a bar that cannot go negative.
    std::int16_t adc3value = 0;
    // Nothing is queued, so both bytes of a reading are -1: -1 * 256 + -1 = -257.
    const TickRecord r = tick(1, adc3value);
    QCOMPARE(r.texts.text2, QStringLiteral(" -1.26 V   "));
    QCOMPARE(r.texts.text3, QStringLiteral(" -1.26 V   "));
    QCOMPARE(r.texts.text5, QStringLiteral("-257 kHz"));
    QCOMPARE(int(adc3value), -257);
    QCOMPARE(r.bar.value_or(-1), 0.0);
}

void TestMeasurementCycle::readoutUsesGermanDecimalComma() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fake::queueReplies(tickReplies(512, 512, 1234));
    std::int16_t adc3value = 0;
    const TickRecord r = tick(1, adc3value);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the German locale to later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(r.texts.text2, QStringLiteral(" 2,50 V   "));
    QCOMPARE(r.texts.text5, QStringLiteral(" 1234 kHz"));
}

QTEST_APPLESS_MAIN(TestMeasurementCycle)
#include "test_measurementcycle.moc"
