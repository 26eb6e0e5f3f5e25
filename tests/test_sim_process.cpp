// SPDX-License-Identifier: MIT
// tiny13-sim as a program: options, its link, signals, and serving one peer after another.
#include "pty.h"
#include "simprocess.h"

#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray exchange(int fd, const QByteArray &out, int expect) {
    [[maybe_unused]] auto n = ::write(fd, out.constData(), out.size());
    return readFrom(fd, expect, std::chrono::milliseconds(2000));
}

} // namespace

class TestSimProcess : public QObject {
    Q_OBJECT
private slots:
    void badOptionsGetUsageAndStatus2_data();
    void badOptionsGetUsageAndStatus2();
    void linkLivesAsLongAsTheSimulator_data();
    void linkLivesAsLongAsTheSimulator();
    void keepsServingAfterThePeerReopens();
    void pacesBytesAtLineSpeed();
};

void TestSimProcess::badOptionsGetUsageAndStatus2_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown option") << QStringList{"--nope"};
    QTest::newRow("not a number") << QStringList{"--adc2", "x"};
    QTest::newRow("out of range") << QStringList{"--adc3", "70000"};
    QTest::newRow("negative baud") << QStringList{"--baud", "-1"};
    QTest::newRow("missing value") << QStringList{"--freq"};
    QTest::newRow("stray argument") << QStringList{"extra"};
}

void TestSimProcess::badOptionsGetUsageAndStatus2() {
    QFETCH(QStringList, args);
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/tiny13-sim", args);
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("usage: tiny13-sim"));
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

void TestSimProcess::linkLivesAsLongAsTheSimulator_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSimProcess::linkLivesAsLongAsTheSimulator() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString link = dir.path() + "/board";
    SimProcess sim({"--link", link});
    QVERIFY(sim.device().startsWith("/dev/pts/"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.device());
    ::kill(pid_t(sim.process().processId()), signal);
    QVERIFY(sim.process().waitForFinished(5000));
    QCOMPARE(sim.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process().exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void TestSimProcess::keepsServingAfterThePeerReopens() {
    SimProcess sim({"--adc2", "1023", "--adc3", "512", "--baud", "0"});
    int fd = openRawDevice(sim.device().toStdString());
    QVERIFY(fd >= 0);
    QCOMPARE(exchange(fd, "\x38", 2), QByteArray("\x03\xff"));
    ::close(fd);
    QVERIFY(QTest::qWaitFor([&] { return sim.events().contains("hangup"); }, 3000));
    fd = openRawDevice(sim.device().toStdString());
    QVERIFY(fd >= 0);
    QCOMPARE(exchange(fd, "\x39", 2), QByteArray("\x02\x00", 2));
    ::close(fd);
    QVERIFY(QTest::qWaitFor([&] { return sim.events().count("hangup") == 2; }, 3000));
    QCOMPARE(sim.events().count("open"), 2);
}

void TestSimProcess::pacesBytesAtLineSpeed() {
    SimProcess sim({"--adc2", "1", "--adc3", "2", "--freq", "3"});
    const int fd = openRawDevice(sim.device().toStdString());
    QVERIFY(fd >= 0);
    const auto start = std::chrono::steady_clock::now();
    // One command at a time, each reply read before the next, as the panel does.
    QByteArray reply = exchange(fd, "\x38", 2);
    reply += exchange(fd, "\x39", 2);
    reply += exchange(fd, "\xf9", 3);
    reply += exchange(fd, "\xf9", 3);
    const auto took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    QCOMPARE(reply, QByteArray("\x00\x01\x00\x02\x00\x03\x00\x00\x03\x00", 10));
    // Fourteen bytes of ten bits at 9600 baud cannot cross the line in less than 14.58 ms.
    QVERIFY(took >= std::chrono::microseconds(14000));
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "test_sim_process.moc"
