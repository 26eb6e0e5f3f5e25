// SPDX-License-Identifier: MIT
// tiny13-sim as a program: options, its link, signals, and serving one peer after another.
#include "pty.h"
#include "simprocess.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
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
    void linkNeverReplacesWhatIsNotItsKind_data();
    void linkNeverReplacesWhatIsNotItsKind();
    void linkReplacesALeftoverLink_data();
    void linkReplacesALeftoverLink();
    void stoppingSimulatorLeavesTheNewOnesLink();
    void keepsServingAfterThePeerReopens();
    void pacesBytesAtLineSpeed();
};

void TestSimProcess::badOptionsGetUsageAndStatus2_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("unknown option") << QStringList{"--nope"};
    QTest::newRow("not a number") << QStringList{"--adc2", "x"};
    QTest::newRow("out of range") << QStringList{"--adc3", "70000"};
    QTest::newRow("negative baud") << QStringList{"--baud", "-1"};
    QTest::newRow("no time constant") << QStringList{"--rc-tau", "0"};
    QTest::newRow("a time constant with a comma") << QStringList{"--rc-tau", "0,5"};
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
    QTest::newRow("SIGHUP") << int(SIGHUP);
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

namespace {

// Runs tiny13-sim to its end; its exit code.
int runToEnd(const QStringList &args) {
    QProcess p;
    p.start(QCoreApplication::applicationDirPath() + "/tiny13-sim", args);
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    return p.exitCode();
}

QByteArray contents(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestSimProcess::linkNeverReplacesWhatIsNotItsKind_data() {
    QTest::addColumn<bool>("asLink"); // the --link path is a link to the file, or the file
    QTest::addColumn<bool>("badLog"); // the start fails on its log before any link is made
    QTest::newRow("regular file, log cannot be opened") << false << true;
    QTest::newRow("regular file") << false << false;
    QTest::newRow("link to a regular file, log cannot be opened") << true << true;
    QTest::newRow("link to a regular file") << true << false;
}

void TestSimProcess::linkNeverReplacesWhatIsNotItsKind() {
    QFETCH(bool, asLink);
    QFETCH(bool, badLog);
    QTemporaryDir dir;
    const QString precious = dir.path() + "/precious";
    {
        QFile f(precious);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("precious\n");
    }
    QString link = precious;
    if (asLink) {
        link = dir.path() + "/board";
        QVERIFY(QFile::link(precious, link));
    }
    QStringList args{"--link", link};
    if (badLog)
        args << "--log" << dir.path() + "/no/such/dir/log";
    QCOMPARE(runToEnd(args), 1);
    QCOMPARE(contents(precious), QByteArray("precious\n"));
    if (asLink)
        QCOMPARE(QFileInfo(link).symLinkTarget(), precious);
}

void TestSimProcess::linkReplacesALeftoverLink_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("dangling") << "/nonexistent/device";
    QTest::newRow("an old pseudo-terminal") << "/dev/pts/ptmx";
}

void TestSimProcess::linkReplacesALeftoverLink() {
    QFETCH(QString, target);
    QTemporaryDir dir;
    const QString link = dir.path() + "/board";
    QVERIFY(QFile::link(target, link));
    SimProcess sim({"--link", link});
    QVERIFY(!sim.device().isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.device());
}

void TestSimProcess::stoppingSimulatorLeavesTheNewOnesLink() {
    QTemporaryDir dir;
    const QString link = dir.path() + "/board";
    SimProcess first({"--link", link});
    QVERIFY(!first.device().isEmpty());
    // A second simulator takes the name over while the first one still runs...
    SimProcess second({"--link", link});
    QVERIFY(!second.device().isEmpty());
    QCOMPARE(QFileInfo(link).symLinkTarget(), second.device());
    // ...and the first one, stopping, leaves the second one's link alone.
    first.stop();
    QCOMPARE(first.process().exitCode(), 0);
    QCOMPARE(QFileInfo(link).symLinkTarget(), second.device());
    second.stop();
    QVERIFY(!QFileInfo(link).isSymLink());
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

namespace {

// The quickest of `rounds` rounds of a tick's four exchanges with the simulator on `fd`, each
// checked for its replies and for taking at least `atLeast`.
std::chrono::duration<double, std::milli> quickestTick(int fd, int rounds,
                                                       std::chrono::microseconds atLeast) {
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        // One command at a time, each reply read before the next, as the panel does.
        QByteArray reply = exchange(fd, "\x38", 2);
        reply += exchange(fd, "\x39", 2);
        reply += exchange(fd, "\xf9", 3);
        reply += exchange(fd, "\xf9", 3);
        const auto took = std::chrono::steady_clock::now() - start;
        if (reply != QByteArray("\x00\x01\x00\x02\x00\x03\x00\x00\x03\x00", 10) || took < atLeast)
            return std::chrono::duration<double, std::milli>(-1);
        quickest = std::min(quickest, took);
    }
    return quickest;
}

} // namespace

void TestSimProcess::pacesBytesAtLineSpeed() {
    const QStringList readings{"--adc2", "1", "--adc3", "2", "--freq", "3"};
    {
        // Fourteen bytes of ten bits at 9600 baud, the default, cannot cross the line in less
        // than 14.58 ms.
        SimProcess sim(readings);
        const int fd = openRawDevice(sim.device().toStdString());
        QVERIFY(fd >= 0);
        const auto ms = quickestTick(fd, 3, std::chrono::microseconds(14000)).count();
        ::close(fd);
        QVERIFY2(ms > 0, "a reply was wrong or came too early");
    }
    // At 1200 baud they take 116.7 ms, twice that when paced twice over: a slow line keeps the
    // machine's load from looking like pacing. The quickest round is the one the load delayed
    // least.
    SimProcess sim(readings + QStringList{"--baud", "1200"});
    const int fd = openRawDevice(sim.device().toStdString());
    QVERIFY(fd >= 0);
    const auto ms = quickestTick(fd, 3, std::chrono::microseconds(116000)).count();
    ::close(fd);
    QVERIFY2(ms > 0, "a reply was wrong or came too early");
    QVERIFY2(ms < 175, qPrintable(QString("the quickest round took %1 ms").arg(ms)));
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "test_sim_process.moc"
