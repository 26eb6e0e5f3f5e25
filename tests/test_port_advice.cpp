// SPDX-License-Identifier: MIT
// The one line on standard error for each kind of path that a setting (a variable or a line
// of the port map) may name instead of a serial device: what the path is, which setting named
// it, what to do; and nothing opened.
#include "pathkinds.h"
#include "stderrcapture.h"
#include "tarvos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

class TestPortAdvice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void kindOfPath_data();
    void kindOfPath();
    void defaultDeviceThatIsNotThere();
    void consolesAreRefused_data();
    void consolesAreRefused();

private:
    QString userMap() const { return m_dir.path() + "/config/tarvos/ports"; }
    QTemporaryDir m_dir;
};

void TestPortAdvice::initTestCase() {
    QVERIFY(m_dir.isValid());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    qputenv("TARVOS_SYSTEM_PORTS", (m_dir.path() + "/etc/ports").toLocal8Bit());
}

void TestPortAdvice::init() {
    QFile::remove(userMap());
    qunsetenv("TARVOS_COM3");
}

void TestPortAdvice::kindOfPath_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("inMap");
    for (const PathKind &k : kNotSerialPaths) {
        QTest::addRow("%s, by the variable", k.kind) << k.kind << k.reason << false;
        QTest::addRow("%s, by the map", k.kind) << k.kind << k.reason << true;
    }
}

void TestPortAdvice::kindOfPath() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, inMap);
    QTemporaryDir here;
    const QString path = makePathOfKind(here.path(), kind);
    QVERIFY(!path.isEmpty());
    // The map's line is its second; the line quotes the path the map or the variable names.
    QString setting = QStringLiteral("TARVOS_COM3"), shown = '"' + path + '"';
    if (inMap) {
        QVERIFY(QDir().mkpath(QFileInfo(userMap()).path()));
        QFile map(userMap());
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write("# one\nCOM3 = " + path.toLocal8Bit() + "\n");
        map.close();
        setting = userMap() + ":2";
    } else {
        qputenv("TARVOS_COM3", path.toLocal8Bit());
    }
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(0));
    const QString said = QString::fromLocal8Bit(capture.finish());
    const QString expected = "tarvos: cannot open COM3 (" + shown + ", named by " + setting +
                             "): " + reason + "; set " + setting + " to the board's serial device";
    // Where adapters are plugged in, the line ends by naming them.
    QVERIFY2(said.startsWith(expected), qPrintable(said));
    QCOMPARE(said.count('\n'), 1);
    if (kind == "file")
        QVERIFY(keptItsContents(path));
}

void TestPortAdvice::defaultDeviceThatIsNotThere() {
    qunsetenv("TARVOS_COM200");
    if (QFile::exists("/dev/ttyS199"))
        QSKIP("this machine has a /dev/ttyS199");
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM200:9600,N,8,1"), int16_t(0));
    const QString said = QString::fromLocal8Bit(capture.finish());
    QVERIFY2(said.startsWith("tarvos: cannot open COM200 (/dev/ttyS199, the default for COM200): "
                             "names nothing; "),
             qPrintable(said));
    QVERIFY(said.contains("tarvos-ports"));
    QVERIFY(said.contains("(maps read: "));
}

void TestPortAdvice::consolesAreRefused_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("reason");
    QTest::newRow("virtual console") << "/dev/tty1"
                                     << "is a virtual console, not a serial port";
    QTest::newRow("system console") << "/dev/console"
                                    << "is the system console, not a serial port";
    // The kernel's console here, when it is a serial line (console=ttyS0 at boot).
    QFile active("/sys/class/tty/console/active");
    if (active.open(QIODevice::ReadOnly))
        for (const QByteArray &name : active.readAll().simplified().split(' '))
            if (!name.isEmpty() && !QRegularExpression("^tty[0-9]+$").match(name).hasMatch())
                QTest::newRow(("kernel's console " + name).constData())
                    << "/dev/" + QString::fromLatin1(name)
                    << "is the kernel's console (/sys/class/tty/console/active), not free for a "
                       "board";
}

// Refused for what they are before they are opened, for root and for an ordinary user alike
// (who would otherwise be told to ask for permissions).
void TestPortAdvice::consolesAreRefused() {
    QFETCH(QString, device);
    QFETCH(QString, reason);
    struct stat st {};
    if (::stat(device.toLocal8Bit().constData(), &st) != 0 || !S_ISCHR(st.st_mode))
        QSKIP("no such device here");
    // A container's /dev/console is often its own pseudo-terminal, mounted there.
    if (device == "/dev/console" && (major(st.st_rdev) != 5 || minor(st.st_rdev) != 1))
        QSKIP("/dev/console is another device here");
    qputenv("TARVOS_COM4", device.toLocal8Bit());
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM4:9600,N,8,1"), int16_t(0));
    const QString said = QString::fromLocal8Bit(capture.finish());
    QVERIFY2(said.startsWith("tarvos: cannot open COM4 (\"" + device +
                             "\", named by TARVOS_COM4): " + reason + "; "),
             qPrintable(said));
}

QTEST_GUILESS_MAIN(TestPortAdvice)
#include "test_port_advice.moc"
