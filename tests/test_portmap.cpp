// SPDX-License-Identifier: MIT
// The port map: its lines, its files, and which device an OPENCOM reaches through it.
#include "pathkinds.h"
#include "portmap.h"
#include "pty.h"
#include "stderrcapture.h"
#include "tarvos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

} // namespace

class TestPortMap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { CLOSECOM(); }
    void lines_data();
    void lines();
    void badLinesAreToldWithFileAndLineAndSkipped();
    void unreadableMapIsToldAndSkipped();
    void firstMatchWins_data();
    void firstMatchWins();
    void mapNamingWhatIsNoSerialDevice_data();
    void mapNamingWhatIsNoSerialDevice();
    void changeCountsAtTheNextOpen();

private:
    QString userMap() const { return m_dir.path() + "/config/tarvos/ports"; }
    QString systemMap() const { return m_dir.path() + "/etc/ports"; }
    QTemporaryDir m_dir;
    Pty m_a, m_b;
};

void TestPortMap::initTestCase() {
    QVERIFY(m_a.ok() && m_b.ok());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    qputenv("TARVOS_SYSTEM_PORTS", systemMap().toLocal8Bit());
}

void TestPortMap::init() {
    QFile::remove(userMap());
    QFile::remove(systemMap());
    qunsetenv("TARVOS_COM5");
    TIMEOUTS(300);
}

void TestPortMap::lines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("port"); // 0: no mapping
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("problem");
    QTest::newRow("spaced") << "COM3 = /dev/ttyUSB0" << 3 << "/dev/ttyUSB0"
                            << "";
    QTest::newRow("tight") << "COM3=/dev/ttyUSB0" << 3 << "/dev/ttyUSB0"
                           << "";
    QTest::newRow("tabs and blanks around") << "\t COM255 =\t/dev/serial/by-id/usb-x-if00-port0  "
                                            << 255 << "/dev/serial/by-id/usb-x-if00-port0"
                                            << "";
    QTest::newRow("blank") << "   " << 0 << ""
                           << "";
    QTest::newRow("comment") << "# COM3 = /dev/ttyUSB0" << 0 << ""
                             << "";
    QTest::newRow("no equals") << "COM3 /dev/ttyUSB0" << 0 << ""
                               << "not of the form COM<n> = <device>";
    QTest::newRow("not COM") << "LPT1 = /dev/lp0" << 0 << ""
                             << "not of the form COM<n> = <device>";
    QTest::newRow("zero") << "COM0 = /dev/ttyUSB0" << 0 << ""
                          << "\"COM0\" is not COM1 to COM255";
    QTest::newRow("256") << "COM256 = /dev/ttyUSB0" << 0 << ""
                         << "\"COM256\" is not COM1 to COM255";
    QTest::newRow("leading zero") << "COM03 = /dev/ttyUSB0" << 0 << ""
                                  << "\"COM03\" is not COM1 to COM255";
    QTest::newRow("relative device") << "COM3 = ttyUSB0" << 0 << ""
                                     << "the device of COM3 must be an absolute path";
    QTest::newRow("no device") << "COM3 =" << 0 << ""
                               << "the device of COM3 must be an absolute path";
}

void TestPortMap::lines() {
    QFETCH(QString, line);
    QFETCH(int, port);
    QFETCH(QString, device);
    QFETCH(QString, problem);
    std::string said;
    const auto entry = tarvos::parseMapLine(line.toStdString(), said);
    QCOMPARE(entry.has_value(), port != 0);
    if (entry) {
        QCOMPARE(entry->port, port);
        QCOMPARE(QString::fromStdString(entry->device), device);
    }
    QCOMPARE(QString::fromStdString(said), problem);
}

void TestPortMap::badLinesAreToldWithFileAndLineAndSkipped() {
    writeFile(userMap(), "# my adapters\n"
                         "\n"
                         "COM5 = " +
                             QByteArray::fromStdString(m_a.slave()) +
                             "\n"
                             "COM5 = /dev/ttyUSB9\n"
                             "COM999 = /dev/ttyUSB1\n"
                             "rubbish\n"
                             "COM6=/dev/ttyACM0\n");
    const tarvos::PortMap map = tarvos::readPortMap(userMap().toStdString());
    QCOMPARE(map.entries.size(), std::size_t(2));
    QCOMPARE(map.entries[0].line, 3);
    QCOMPARE(map.entries[1].port, 6);
    const std::string at = userMap().toStdString() + ":";
    QCOMPARE(map.problems, (std::vector<std::string>{at + "4: COM5 is mapped already on line 3",
                                                     at + "5: \"COM999\" is not COM1 to COM255",
                                                     at + "6: not of the form COM<n> = <device>"}));
    // Through the library: each problem once on standard error, even over two opens; the
    // good line still counts.
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(1));
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(1));
    const QByteArray err = capture.finish();
    QCOMPARE(err.count("line skipped"), 3);
    QVERIFY2(err.contains(QByteArray::fromStdString(at) + "6: not of the form"), err.constData());
}

void TestPortMap::unreadableMapIsToldAndSkipped() {
    QDir().mkpath(userMap()); // a folder where the file should be
    writeFile(systemMap(), "COM5 = " + QByteArray::fromStdString(m_b.slave()) + "\n");
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(1));
    const QByteArray err = capture.finish();
    QDir().rmdir(userMap());
    QVERIFY2(err.contains(userMap().toLocal8Bit() + ": cannot be read: is a directory; skipped"),
             err.constData());
    SENDBYTE(7);
    QCOMPARE(m_b.read(1), QByteArray("\x07"));
}

void TestPortMap::firstMatchWins_data() {
    QTest::addColumn<bool>("variable");
    QTest::addColumn<bool>("user");
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("winner"); // "a", "b" or "default"
    QTest::newRow("variable over both maps") << true << true << true << "a";
    QTest::newRow("user map over system map") << false << true << true << "b";
    QTest::newRow("system map alone") << false << false << true << "a";
    QTest::newRow("nothing: the default") << false << false << false << "default";
}

void TestPortMap::firstMatchWins() {
    QFETCH(bool, variable);
    QFETCH(bool, user);
    QFETCH(bool, system);
    QFETCH(QString, winner);
    const QByteArray a = QByteArray::fromStdString(m_a.slave());
    const QByteArray b = QByteArray::fromStdString(m_b.slave());
    if (variable)
        qputenv("TARVOS_COM5", a);
    if (user)
        writeFile(userMap(), "COM5 = " + b + "\n");
    if (system)
        writeFile(systemMap(), "COM5 = " + a + "\n");
    StderrCapture capture;
    const int16_t opened = OPENCOM("COM5:9600,N,8,1");
    const QByteArray err = capture.finish();
    if (winner == "default") {
        QCOMPARE(opened, int16_t(0));
        QVERIFY2(err.contains("(/dev/ttyS4, the default for COM5)"), err.constData());
        QVERIFY2(err.contains("(maps read: " + userMap().toLocal8Bit() + ", " +
                              systemMap().toLocal8Bit() + ")"),
                 err.constData());
        return;
    }
    QCOMPARE(opened, int16_t(1));
    SENDBYTE(42);
    QCOMPARE((winner == "a" ? m_a : m_b).read(1), QByteArray("\x2a"));
    QCOMPARE((winner == "a" ? m_b : m_a).read(1, std::chrono::milliseconds(50)), QByteArray());
}

void TestPortMap::mapNamingWhatIsNoSerialDevice_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    for (const PathKind &k : kNotSerialPaths)
        QTest::newRow(k.kind) << k.kind << k.reason;
}

void TestPortMap::mapNamingWhatIsNoSerialDevice() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir here;
    const QString path = makePathOfKind(here.path(), kind);
    QVERIFY(!path.isEmpty());
    writeFile(userMap(), "# one\nCOM5 = " + path.toLocal8Bit() + "\n");
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(0));
    const QString err = QString::fromLocal8Bit(capture.finish());
    const QString expected = "tarvos: cannot open COM5 (" + path + ", named by " + userMap() +
                             ":2): " + reason + "; set " + userMap() +
                             ":2 to the board's serial device";
    QVERIFY2(err.startsWith(expected), qPrintable(err));
    QCOMPARE(err.count('\n'), 1);
    if (kind == "file")
        QVERIFY(keptItsContents(path));
}

void TestPortMap::changeCountsAtTheNextOpen() {
    writeFile(userMap(), "COM5 = " + QByteArray::fromStdString(m_a.slave()) + "\n");
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(1));
    writeFile(userMap(), "COM5 = " + QByteArray::fromStdString(m_b.slave()) + "\n");
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(1));
    SENDBYTE(9);
    QCOMPARE(m_b.read(1), QByteArray("\x09"));
}

QTEST_GUILESS_MAIN(TestPortMap)
#include "test_portmap.moc"
