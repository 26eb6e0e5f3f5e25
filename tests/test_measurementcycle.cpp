#include "fake_tarvos.h"
#include "measurementcycle.h"
#include "numtext.h"
#include "ticks.h"

#include <QTest>

#include <optional>

namespace {

struct TickRecord {
    QString text2, text3, text5;
    std::optional<double> bar;
    std::vector<std::string> sequence; // library calls and results, interleaved
};

constexpr double kFrameWidth = 2505;

TickRecord tick(int sensitivity, std::int16_t &adc3value) {
    TickRecord r;
    fake::setObserver([&r](const std::string &call) { r.sequence.push_back(call); });
    TickOutputs out;
    out.text2 = [&r](const QString &t) {
        r.text2 = t;
        r.sequence.push_back("-> Text2");
    };
    out.text3 = [&r](const QString &t) {
        r.text3 = t;
        r.sequence.push_back("-> Text3");
    };
    out.text5 = [&r](const QString &t) {
        r.text5 = t;
        r.sequence.push_back("-> Text5");
    };
    out.barWidth = [&r](double w) {
        r.bar = w;
        r.sequence.push_back("-> Shape2");
    };
    measurementTick(sensitivity, kFrameWidth, adc3value, out);
    fake::setObserver(nullptr);
    return r;
}

} // namespace

class TestMeasurementCycle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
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
    const std::vector<std::string> expected{
        "CLEARBUFFER",  "RTS 1",       "SENDBYTE 56", "READBYTE", "READBYTE", "-> Text2",
        "RTS 1",        "SENDBYTE 57", "READBYTE",    "READBYTE", "-> Text3", "RTS 0",
        "SENDBYTE 249", "READBYTE",    "READBYTE",    "READBYTE", "RTS 0",    "SENDBYTE 249",
        "READBYTE",     "READBYTE",    "READBYTE",    "-> Text5", "-> Shape2"};
    QCOMPARE(r.sequence, expected);
    QCOMPARE(fake::pendingReplies(), std::size_t(0));
}

void TestMeasurementCycle::readouts_data() {
    QTest::addColumn<int>("adc2");
    QTest::addColumn<int>("adc3");
    QTest::addColumn<int>("freq");
    QTest::addColumn<int>("sensitivity");
    QTest::addColumn<QString>("text2");
    QTest::addColumn<QString>("text3");
    QTest::addColumn<QString>("text5");
    QTest::addColumn<int>("adc3value");
    QTest::addColumn<double>("bar"); // -1: the bar keeps its width
    QTest::newRow("full scale") << 1023 << 1000 << 1234 << 1 << " 5.00 V   "
                                << " 4.89 V   "
                                << " 1234 kHz" << 1000 << 2400.0;
    QTest::newRow("zero") << 0 << 0 << 0 << 1 << " 0.00 V   "
                          << " 0.00 V   "
                          << " 0 kHz" << 0 << 0.0;
    QTest::newRow("half, s 2") << 512 << 512 << 258 << 2 << " 2.50 V   "
                               << " 5.00 V   "
                               << " 258 kHz" << 1024 << 2457.6;
    QTest::newRow("s 50") << 512 << 512 << 1 << 50 << " 2.50 V   "
                          << " 125.12 V   "
                          << " 1 kHz" << 25600 << -1.0;
    QTest::newRow("bar longer than frame") << 0 << 1000 << 0 << 2 << " 0.00 V   "
                                           << " 9.78 V   "
                                           << " 0 kHz" << 2000 << 4800.0;
    QTest::newRow("bar keeps width") << 0 << 1000 << 0 << 3 << " 0.00 V   "
                                     << " 14.66 V   "
                                     << " 0 kHz" << 3000 << -1.0;
    QTest::newRow("scaled overflow saturates") << 0 << 1000 << 0 << 50 << " 0.00 V   "
                                               << " 244.38 V   "
                                               << " 0 kHz" << 32767 << -1.0;
    QTest::newRow("reading above 32767") << 0 << 40000 << 65535 << 1 << " 0.00 V   "
                                         << " 195.50 V   "
                                         << " 65535 kHz" << 32767 << -1.0;
}

void TestMeasurementCycle::readouts() {
    QFETCH(int, adc2);
    QFETCH(int, adc3);
    QFETCH(int, freq);
    QFETCH(int, sensitivity);
    QFETCH(QString, text2);
    QFETCH(QString, text3);
    QFETCH(QString, text5);
    QFETCH(int, adc3value);
    QFETCH(double, bar);
    fake::queueReplies(tickReplies(adc2, adc3, freq));
    std::int16_t value = 0;
    const TickRecord r = tick(sensitivity, value);
    QCOMPARE(r.text2, text2);
    QCOMPARE(r.text3, text3);
    QCOMPARE(r.text5, text5);
    QCOMPARE(int(value), adc3value);
    if (bar < 0) {
        QVERIFY(!r.bar.has_value());
    } else {
        QVERIFY(r.bar.has_value());
        QCOMPARE(*r.bar, bar);
    }
}

void TestMeasurementCycle::scalingDoesNotBuildUpAcrossTicks() {
    std::int16_t adc3value = 0;
    for (int i = 0; i < 3; ++i) {
        fake::queueReplies(tickReplies(0, 1000, 0));
        const TickRecord r = tick(2, adc3value);
        QCOMPARE(int(adc3value), 2000);
        QCOMPARE(r.bar.value_or(-1), 4800.0);
    }
}

void TestMeasurementCycle::silentBoard() {
    // Every read times out (-1): readings of -257, and a bar that cannot go negative.
    std::int16_t adc3value = 0;
    const TickRecord r = tick(1, adc3value);
    QCOMPARE(r.text2, QStringLiteral(" -1.26 V   "));
    QCOMPARE(r.text3, QStringLiteral(" -1.26 V   "));
    QCOMPARE(r.text5, QStringLiteral("-257 kHz"));
    QCOMPARE(int(adc3value), -257);
    QCOMPARE(r.bar.value_or(-1), 0.0);
}

void TestMeasurementCycle::readoutUsesGermanDecimalComma() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    fake::queueReplies(tickReplies(512, 512, 1234));
    std::int16_t adc3value = 0;
    const TickRecord r = tick(1, adc3value);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(r.text2, QStringLiteral(" 2,50 V   "));
    QCOMPARE(r.text5, QStringLiteral(" 1234 kHz"));
}

QTEST_APPLESS_MAIN(TestMeasurementCycle)
#include "test_measurementcycle.moc"
