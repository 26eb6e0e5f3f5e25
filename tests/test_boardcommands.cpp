// SPDX-License-Identifier: MIT
#include "boardcommands.h"
#include "fake_tarvos.h"
#include "module1.h"

#include <QTest>

using Calls = std::vector<std::string>;

class TestBoardCommands : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every data row, so the exact call lists start empty and no unread
    // reply carries over.
    void init() { fake::reset(); }
    void loaderFindsTheLibraryByName();
    void adc2_data();
    void adc2();
    void adc3_data();
    void adc3();
    void freqTakesAllThreeBytes_data();
    void freqTakesAllThreeBytes();
    void pwm_data();
    void pwm();
};

void TestBoardCommands::loaderFindsTheLibraryByName() {
    const QString path = QString::fromStdString(Module1::libraryPath());
#ifdef Q_OS_WIN
    // The stand-in lies beside the program, which Windows searches first.
    QVERIFY2(path.endsWith(QLatin1String("tarvos.dll")), qPrintable(path));
#else
    // LD_LIBRARY_PATH hands the loader the stand-in, under the real library's name.
    QVERIFY2(path.endsWith(QLatin1String("/fake/libtarvos.so")), qPrintable(path));
#endif
}

void TestBoardCommands::adc2_data() {
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("expected");
    QTest::newRow("full scale") << 3 << 255 << 1023;
    QTest::newRow("zero") << 0 << 0 << 0;
    // 255 * 256 + 255 = 65535, which a signed 16-bit result could not hold.
    QTest::newRow("two bytes of 255, no overflow") << 255 << 255 << 65535;
    QTest::newRow("high byte 128") << 128 << 0 << 32768;
    // Both reads give -1, and -1 * 256 - 1 = -257: the sign survives, so no reply cannot pass for
    // a reading.
    QTest::newRow("silent board") << -1 << -1 << -257;
}

void TestBoardCommands::adc2() {
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(int, expected);
    fake::queueReplies({high, low});
    QCOMPARE(board::ADC2(), expected);
    QCOMPARE(fake::calls(), (Calls{"RTS 1", "SENDBYTE 56", "READBYTE", "READBYTE"}));
}

void TestBoardCommands::adc3_data() {
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("stored");
    QTest::newRow("512") << 2 << 0 << 512 << 512;
    QTest::newRow("largest that fits") << 127 << 255 << 32767 << 32767;
    // The returned value stays 32768, while the 16-bit variable stops at 32767 instead of wrapping
    // to -32768.
    QTest::newRow("above 32767 saturates") << 128 << 0 << 32768 << 32767;
    QTest::newRow("65535 saturates") << 255 << 255 << 65535 << 32767;
    QTest::newRow("silent board") << -1 << -1 << -257 << -257;
}

void TestBoardCommands::adc3() {
    QFETCH(int, high);
    QFETCH(int, low);
    QFETCH(int, expected);
    QFETCH(int, stored);
    std::int16_t adc3value = 0;
    fake::queueReplies({high, low});
    QCOMPARE(board::ADC3(adc3value), expected);
    QCOMPARE(int(adc3value), stored);
    QCOMPARE(fake::calls(), (Calls{"RTS 1", "SENDBYTE 57", "READBYTE", "READBYTE"}));
}

void TestBoardCommands::freqTakesAllThreeBytes_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("expected");
    QTest::newRow("258") << 1 << 2 << 258;
    QTest::newRow("1234") << 4 << 210 << 1234;
    QTest::newRow("65535") << 255 << 255 << 65535;
}

void TestBoardCommands::freqTakesAllThreeBytes() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, expected);
    // The 3 must be read but leaves the result alone: 1 * 256 + 2 = 258. The 99 stands for
    // whatever follows, and shows a read too many.
    fake::queueReplies({first, second, 3, 99});
    QCOMPARE(board::freq(), expected);
    // RTS is 0 here, where the other commands set 1.
    QCOMPARE(fake::calls(), (Calls{"RTS 0", "SENDBYTE 249", "READBYTE", "READBYTE", "READBYTE"}));
    QCOMPARE(fake::pendingReplies(), std::size_t(1)); // only the byte after the reply is left
}

void TestBoardCommands::pwm_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("sent");
    QTest::newRow("largest setting") << 248 << "SENDBYTE 248";
    QTest::newRow("smallest setting") << 1 << "SENDBYTE 1";
}

void TestBoardCommands::pwm() {
    QFETCH(int, setting);
    QFETCH(QString, sent);
    board::PWM(setting);
    // The setting follows the command byte 64 as a byte of its own, and no reply is read.
    QCOMPARE(fake::calls(), (Calls{"RTS 1", "SENDBYTE 64", sent.toStdString()}));
}

QTEST_APPLESS_MAIN(TestBoardCommands)
#include "test_boardcommands.moc"
