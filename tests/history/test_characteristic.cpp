// SPDX-License-Identifier: MIT
// The characteristic curve from a table of ticks: which PWM plateaus give a point and where,
// a value reached twice, the sensitivity, the span and the fitted line.
#include "characteristic.h"

#include <QStringList>
#include <QTest>

#include <cmath>

namespace {

constexpr std::int64_t kTickMs = 1100;

// A tick as the table writes it: "PWM:ADC3" at sensitivity 1, "PWM:ADC3:S", "PWM:-" for a
// tick without an answer.
HistoryTick tickOf(const QString &text, int index) {
    const QStringList f = text.split(QLatin1Char(':'));
    HistoryTick t;
    t.sessionMs = index * kTickMs;
    t.wallMs = 1'798'000'000'000 + t.sessionMs;
    t.pwm = std::uint8_t(f[0].toInt());
    t.sensitivity = std::uint8_t(f.size() > 2 ? f[2].toInt() : 1);
    if (f[1] != QLatin1String("-")) {
        t.adc3 = std::uint16_t(f[1].toInt());
        t.arrived = HistoryTick::kAll;
    }
    return t;
}

// "n*PWM:ADC3": n such ticks.
HistoryStore storeOf(const QString &ticks) {
    HistoryStore store;
    int i = 0;
    for (const QString &item : ticks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype star = item.indexOf(QLatin1Char('*'));
        const int n = star < 0 ? 1 : item.left(star).toInt();
        for (int k = 0; k < n; ++k)
            store.append(tickOf(item.mid(star + 1), i++));
    }
    return store;
}

// "PWM=volts×S/plateaus", volts to 3 decimals.
QString describe(const Characteristic &c) {
    QStringList points;
    for (const CharacteristicPoint &p : c.points)
        points << QStringLiteral("%1=%2×%3/%4")
                      .arg(p.pwm)
                      .arg(p.volts, 0, 'f', 3)
                      .arg(p.sensitivity)
                      .arg(p.plateaus);
    return points.join(QLatin1Char(' '));
}

double volts(double counts, int sensitivity = 1) {
    return counts / 1023 * 5 * sensitivity;
}

} // namespace

class TestCharacteristic : public QObject {
    Q_OBJECT
private slots:
    void points_data();
    void points();
    void lineThroughThePoints();
    void spanAndLimit();
};

void TestCharacteristic::points_data() {
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<QString>("expected");
    const auto v = [](double counts, int s = 1) {
        return QString::number(volts(counts, s), 'f', 3);
    };
    // The plateau's last three readings, not its first tick.
    QTest::newRow("settled") << "5*40:160 3*40:161 6*80:320"
                             << "40=" + v(161) + "×1/1 80=" + v(320) + "×1/1";
    QTest::newRow("mean of the last three") << "2*40:100 40:158 40:160 40:162"
                                            << "40=" + v(160) + "×1/1";
    QTest::newRow("first tick left out") << "40:999 40:160 40:160"
                                         << "";
    QTest::newRow("still moving") << "40:100 40:130 40:150 40:160"
                                  << "";
    QTest::newRow("just settled enough") << "40:100 40:156 40:158 40:160"
                                         << "40=" + v(158) + "×1/1";
    QTest::newRow("silent ticks skipped") << "40:100 40:160 40:- 40:160 40:- 40:160"
                                          << "40=" + v(160) + "×1/1";
    QTest::newRow("silent at its end") << "40:100 40:160 40:160 40:- 40:-"
                                       << "";
    QTest::newRow("no setting sent yet") << "5*0:300"
                                         << "";
    QTest::newRow("sensitivity changed at the end") << "4*40:160 40:160:2 40:160:2"
                                                    << "";
    QTest::newRow("as shown, times the sensitivity") << "5*40:160:3"
                                                     << "40=" + v(160, 3) + "×3/1";
    QTest::newRow("reached twice: the mean") << "4*40:160 4*80:320 4*40:170"
                                             << "40=" + v(165) + "×1/2 80=" + v(320) + "×1/1";
    QTest::newRow("reached twice, at another sensitivity: the latest")
        << "4*40:160 4*80:320 4*40:160:2"
        << "40=" + v(160, 2) + "×2/1 80=" + v(320) + "×1/1";
    QTest::newRow("ordered by value") << "4*200:800 4*10:40"
                                      << "10=" + v(40) + "×1/1 200=" + v(800) + "×1/1";
}

void TestCharacteristic::points() {
    QFETCH(QString, ticks);
    QFETCH(QString, expected);
    const HistoryStore store = storeOf(ticks);
    QCOMPARE(describe(characteristic(store, 0, store.ticks().back().sessionMs)), expected);
}

void TestCharacteristic::lineThroughThePoints() {
    // On the ideal filter's line: 5 V at 255, with 0.1 V on top.
    QString ticks;
    for (int pwm : {20, 60, 100, 140, 180, 220})
        ticks += QStringLiteral("5*%1:%2 ")
                     .arg(pwm)
                     .arg(std::lround((pwm / 255.0 * 5 + 0.1) / 5 * 1023));
    HistoryStore store = storeOf(ticks);
    Characteristic c = characteristic(store, 0, store.ticks().back().sessionMs);
    QCOMPARE(int(c.points.size()), 6);
    QVERIFY(c.line);
    QVERIFY2(std::abs(c.line->slope - 5 / 255.0) < 1e-4,
             qPrintable(QString::number(c.line->slope)));
    QVERIFY2(std::abs(c.line->offset - 0.1) < 0.005, qPrintable(QString::number(c.line->offset)));
    QVERIFY(!c.mixedSensitivity);

    // One value only, or two sensitivities: no line.
    store = storeOf(QStringLiteral("5*40:160"));
    QVERIFY(!characteristic(store, 0, store.ticks().back().sessionMs).line);
    store = storeOf(QStringLiteral("5*40:160 5*80:320:2"));
    c = characteristic(store, 0, store.ticks().back().sessionMs);
    QVERIFY(c.mixedSensitivity);
    QVERIFY(!c.line);
}

void TestCharacteristic::spanAndLimit() {
    // Plateaus of 5 ticks: 40 from 0 ms, 80 from 5500 ms, 120 from 11000 ms.
    const HistoryStore store = storeOf(QStringLiteral("5*40:160 5*80:320 5*120:480"));
    QCOMPARE(describe(characteristic(store, 5500, 10'000'000)),
             QStringLiteral("80=%1×1/1 120=%2×1/1")
                 .arg(volts(320), 0, 'f', 3)
                 .arg(volts(480), 0, 'f', 3));
    // A plateau cut by the span keeps what lies in it: 80's last four ticks give a point (the
    // first in the span left out, as a plateau's first always is), its last three do not.
    QCOMPARE(describe(characteristic(store, 7700, 10'000'000)).section(QLatin1Char(' '), 0, 0),
             QStringLiteral("120=%1×1/1").arg(volts(480), 0, 'f', 3));
    QCOMPARE(describe(characteristic(store, 6600, 10'000'000)).section(QLatin1Char(' '), 0, 0),
             QStringLiteral("80=%1×1/1").arg(volts(320), 0, 'f', 3));
    QCOMPARE(describe(characteristic(store, 0, 10'999)), QStringLiteral("40=%1×1/1 80=%2×1/1")
                                                             .arg(volts(160), 0, 'f', 3)
                                                             .arg(volts(320), 0, 'f', 3));
    // A paused view's ticks: the first twelve.
    QCOMPARE(describe(characteristic(store, 0, 10'000'000, 12)),
             QStringLiteral("40=%1×1/1 80=%2×1/1")
                 .arg(volts(160), 0, 'f', 3)
                 .arg(volts(320), 0, 'f', 3));
}

QTEST_MAIN(TestCharacteristic)
#include "test_characteristic.moc"
