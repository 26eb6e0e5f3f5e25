// SPDX-License-Identifier: MIT
#include "fake_tarvos.h"
#include "portopening.h"

#include <QTest>

using Calls = std::vector<std::string>;

namespace {

const Calls kStartAfterOpen{"TIMEOUTS 300", "TIMEINIT",  "DTR 0",       "DELAY 100",
                            "DTR 1",        "DELAY 100", "RTS 1",       "SENDBYTE 17",
                            "SENDBYTE 1",   "DELAY 2",   "SENDBYTE 18", "-> Timer1 on"};

// Presses "Open COM" once; the window's two actions are recorded among the library calls.
Calls press(const QString &portText, int *failures = nullptr) {
    Calls seen;
    fake::setObserver([&seen](const std::string &call) { seen.push_back(call); });
    openPortAndStartBoard(
        portText,
        [&] {
            seen.push_back("-> message");
            if (failures)
                ++*failures;
        },
        [&] { seen.push_back("-> Timer1 on"); });
    fake::setObserver(nullptr);
    return seen;
}

Calls concat(Calls a, const Calls &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class TestPortOpening : public QObject {
    Q_OBJECT
private slots:
    void init() { fake::reset(); }
    void settingsTextTakesTheBoxUntouched_data();
    void settingsTextTakesTheBoxUntouched();
    void successfulOpen();
    void failedOpenReportsOnceAndGoesOn();
    void secondPressRepeatsEverything();
    void textWithNulOpensNothing();
};

void TestPortOpening::settingsTextTakesTheBoxUntouched_data() {
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("3") << "3" << QByteArray("COM3:9600,N,8,1");
    QTest::newRow("empty") << "" << QByteArray("COM:9600,N,8,1");
    QTest::newRow("12") << "12" << QByteArray("COM12:9600,N,8,1");
    QTest::newRow("not trimmed") << " 3 " << QByteArray("COM 3 :9600,N,8,1");
    // The narrow form is the local 8-bit one: UTF-8 here, the ANSI code page on Windows.
#ifdef Q_OS_WIN
    QTest::newRow("narrowed") << QString::fromUtf8("\xc3\xbc") << QByteArray("COM\xfc:9600,N,8,1");
#else
    QTest::newRow("narrowed") << QString::fromUtf8("\xc3\xbc")
                              << QByteArray("COM\xc3\xbc:9600,N,8,1");
#endif
}

void TestPortOpening::settingsTextTakesTheBoxUntouched() {
    QFETCH(QString, text1);
    QFETCH(QByteArray, settings);
    QCOMPARE(settingsText(text1), settings);
    const Calls seen = press(text1);
    QCOMPARE(seen.front(), "OPENCOM " + settings.toStdString());
}

void TestPortOpening::successfulOpen() {
    int failures = 0;
    const Calls seen = press("3", &failures);
    QCOMPARE(seen, concat({"OPENCOM COM3:9600,N,8,1"}, kStartAfterOpen));
    QCOMPARE(failures, 0);
}

void TestPortOpening::failedOpenReportsOnceAndGoesOn() {
    fake::setOpenResult(0);
    int failures = 0;
    const Calls seen = press("", &failures);
    QCOMPARE(seen, concat({"OPENCOM COM:9600,N,8,1", "-> message"}, kStartAfterOpen));
    QCOMPARE(failures, 1);
}

void TestPortOpening::secondPressRepeatsEverything() {
    const Calls first = press("3");
    const Calls second = press("3");
    QCOMPARE(second, first); // the library closes the port itself: no CLOSECOM in between
    fake::setOpenResult(0);
    int failures = 0;
    press("3", &failures);
    press("3", &failures);
    QCOMPARE(failures, 2);
}

void TestPortOpening::textWithNulOpensNothing() {
    // Cut at the NUL, the text would choose its own line settings.
    const QString pasted = QStringLiteral("3:115200,E,7,2") + QChar(0) + QStringLiteral("x");
    QVERIFY(!narrowsWhole(pasted));
    QVERIFY(narrowsWhole(QStringLiteral("3")));
    int failures = 0;
    const Calls seen = press(pasted, &failures);
    QCOMPARE(seen, concat({"CLOSECOM", "-> message"}, kStartAfterOpen));
    QCOMPARE(failures, 1);
}

QTEST_APPLESS_MAIN(TestPortOpening)
#include "test_portopening.moc"
