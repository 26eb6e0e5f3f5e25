// SPDX-License-Identifier: MIT
// The one line on standard error for each kind of path that a setting may name instead of a
// serial device: what the path is, which setting named it, what to do; and nothing opened.
#include "stderrcapture.h"
#include "tarvos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TestPortAdvice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void kindOfPath_data();
    void kindOfPath();
    void defaultDeviceThatIsNotThere();

private:
    QTemporaryDir m_dir;
};

void TestPortAdvice::kindOfPath_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("directory") << "directory"
                               << "is a directory";
    QTest::newRow("socket") << "socket"
                            << "is a socket";
    QTest::newRow("FIFO") << "fifo"
                          << "is a FIFO";
    QTest::newRow("regular file") << "file"
                                  << "is a regular file, not a serial device";
    QTest::newRow("dangling link") << "dangling"
                                   << "is a link that names nothing";
    QTest::newRow("nothing") << "nothing"
                             << "names nothing";
    QTest::newRow("pseudo-terminal multiplexer")
        << "ptmx"
        << "is the pseudo-terminal multiplexer, not a serial port";
}

void TestPortAdvice::kindOfPath() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QString path = m_dir.path() + "/" + kind;
    const QByteArray native = path.toLocal8Bit();
    if (kind == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, native.constData(), sizeof addr.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        ::close(fd);
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == "file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(m_dir.path() + "/gone", path));
    } else if (kind == "ptmx") {
        path = "/dev/ptmx";
    }
    qputenv("TARVOS_COM3", path.toLocal8Bit());
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(0));
    const QString said = QString::fromLocal8Bit(capture.finish());
    const QString expected = "tarvos: cannot open COM3 (" + path +
                             ", named by TARVOS_COM3): " + reason +
                             "; set TARVOS_COM3 to the board's serial device";
    // Where adapters are plugged in, the line ends by naming them.
    QVERIFY2(said.startsWith(expected), qPrintable(said));
    QCOMPARE(said.count('\n'), 1);
    if (kind == "file") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("keep"));
    }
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

QTEST_GUILESS_MAIN(TestPortAdvice)
#include "test_port_advice.moc"
