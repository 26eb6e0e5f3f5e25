// SPDX-License-Identifier: MIT
#include "settings.h"

#include <QTest>

// Feeds setting strings to tarvos::parseSettings and checks what comes back: five fields for a
// well-formed string, an empty optional for a malformed one. Qt Test pairs each test with the
// _data function of the same name and runs it once per row, so a new case needs only a new row. No
// port is opened and the rows share no state.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void accepts_data();
    void accepts();
    void refuses_data();
    void refuses();
};

void TestSettings::accepts_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port");
    // QFETCH looks columns up by name and type, so these must match the fetches in accepts().
    QTest::addColumn<int>("baud");
    QTest::addColumn<QChar>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");
    QTest::newRow("panel's own") << QByteArray("COM3:9600,N,8,1") << 3 << 9600 << QChar('N') << 8
                                 << 1;
    QTest::newRow("first port") << QByteArray("COM1:9600,N,8,1") << 1 << 9600 << QChar('N') << 8
                                << 1;
    QTest::newRow("two digits") << QByteArray("COM12:9600,N,8,1") << 12 << 9600 << QChar('N') << 8
                                << 1;
    // The highest port accepted; COM256 among the refusals is the other side of this limit.
    QTest::newRow("last port") << QByteArray("COM255:115200,E,7,2") << 255 << 115200 << QChar('E')
                               << 7 << 2;
    // A lower-case parity letter comes back as a capital, though a lower-case "com" is refused
    // below.
    QTest::newRow("odd, lower case")
        << QByteArray("COM4:19200,o,8,1") << 4 << 19200 << QChar('O') << 8 << 1;
}

void TestSettings::accepts() {
    QFETCH(QByteArray, text);
    const auto s = tarvos::parseSettings(text.toStdString());
    QFETCH(int, port);
    QFETCH(int, baud);
    QFETCH(QChar, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);
    // Must come before the reads through s->: on failure QVERIFY returns, so an empty optional is
    // never dereferenced.
    QVERIFY(s.has_value());
    QCOMPARE(s->port, port);
    QCOMPARE(s->baud, baud);
    QCOMPARE(QChar(s->parity), parity);
    QCOMPARE(s->dataBits, dataBits);
    QCOMPARE(s->stopBits, stopBits);
}

void TestSettings::refuses_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("no number") << QByteArray("COM:9600,N,8,1");
    QTest::newRow("letters") << QByteArray("COMabc:9600,N,8,1");
    QTest::newRow("trailing blank in number") << QByteArray("COM3 :9600,N,8,1");
    QTest::newRow("leading blank") << QByteArray(" COM3:9600,N,8,1");
    QTest::newRow("zero") << QByteArray("COM0:9600,N,8,1");
    QTest::newRow("leading zero") << QByteArray("COM03:9600,N,8,1");
    QTest::newRow("256") << QByteArray("COM256:9600,N,8,1");
    QTest::newRow("99999") << QByteArray("COM99999:9600,N,8,1");
    QTest::newRow("negative") << QByteArray("COM-1:9600,N,8,1");
    QTest::newRow("plus") << QByteArray("COM+3:9600,N,8,1");
    // Every field is valid by itself; the extra colon-separated part alone must cause the refusal.
    QTest::newRow("two settings") << QByteArray("COM3:115200:9600,N,8,1");
    QTest::newRow("relative path") << QByteArray("COM1/../../tmp/x:9600,N,8,1");
    QTest::newRow("absolute path") << QByteArray("COM/dev/sda:9600,N,8,1");
    QTest::newRow("path alone") << QByteArray("/dev/ttyS0");
    QTest::newRow("odd baud") << QByteArray("COM3:9601,N,8,1");
    // Too large for 32 bits: cut down to them it would be 1510719488, so the range has to be
    // checked before narrowing.
    QTest::newRow("huge baud") << QByteArray("COM3:96000000000,N,8,1");
    QTest::newRow("parity X") << QByteArray("COM3:9600,X,8,1");
    QTest::newRow("data 9") << QByteArray("COM3:9600,N,9,1");
    QTest::newRow("stop 3") << QByteArray("COM3:9600,N,8,3");
    QTest::newRow("missing stop") << QByteArray("COM3:9600,N,8");
    // The first characters form a valid setting, so this passes only if the parser insists on
    // reaching the end of the text.
    QTest::newRow("trailing text") << QByteArray("COM3:9600,N,8,1x");
    QTest::newRow("trailing newline") << QByteArray("COM3:9600,N,8,1\n");
    QTest::newRow("lower-case com") << QByteArray("com3:9600,N,8,1");
    QTest::newRow("non-Latin digits") << QByteArray("COM\xd9\xa3:9600,N,8,1");
    // 5000 digits overflow every built-in integer type; the answer must still be an empty
    // optional, since an escaping exception would fail the test.
    QTest::newRow("very long") << QByteArray("COM") + QByteArray(5000, '1') +
                                      QByteArray(":9600,N,8,1");
}

void TestSettings::refuses() {
    QFETCH(QByteArray, text);
    QVERIFY(!tarvos::parseSettings(text.toStdString()).has_value());
}

// Creates no application object, so code tested here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestSettings)
#include "test_settings.moc"
