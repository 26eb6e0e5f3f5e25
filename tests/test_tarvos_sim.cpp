// SPDX-License-Identifier: MIT
// The serial library against the simulated board inside it (COM3 named "sim"), on Linux and
// under wine. Where a pseudo-terminal exists, the same cases run against tiny13-sim too, so
// that the in-process board is seen to behave as the one on a line.
#include "elapsed.h"
#include "loglines.h"
#include "tarvos.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#ifndef _WIN32
#include "simprocess.h"
#include "stderrcapture.h"
#endif

using Clock = std::chrono::steady_clock;

namespace {

// The board that COM3 names for one case: the one in the library, or tiny13-sim on a
// pseudo-terminal; each with tiny13-sim's options and a log of its own.
class Board {
public:
    Board(bool inProcess, const QStringList &options) {
        if (inProcess) {
            m_log = m_dir.path() + "/board.log";
            qputenv("TARVOS_COM3", "sim");
            // A log of its own also makes it a fresh board.
            qputenv("TARVOS_SIM",
                    (options.join(' ') + " --log \"" + QDir::toNativeSeparators(m_log) + "\"")
                        .toLocal8Bit());
            return;
        }
#ifndef _WIN32
        m_sim = std::make_unique<SimProcess>(options);
        m_log = m_sim->logPath();
        qputenv("TARVOS_COM3", m_sim->device().toLocal8Bit());
#endif
    }

    // Closed before its folder goes: Windows removes no file that is open.
    ~Board() {
        CLOSECOM();
    }

    QList<LogLine> log() const {
        return readLogLines(m_log);
    }
    QStringList events() const {
        QStringList list;
        for (const LogLine &l : log())
            list << l.event;
        return list;
    }
    // Waits until the board has logged `event` (tiny13-sim writes its log when the line falls
    // quiet).
    bool waitFor(const QString &event) const {
        return QTest::qWaitFor([&] { return events().contains(event); }, 3000);
    }

private:
    QTemporaryDir m_dir;
    QString m_log;
#ifndef _WIN32
    std::unique_ptr<SimProcess> m_sim;
#endif
};

void boardRows() {
    QTest::addColumn<bool>("inProcess");
    QTest::newRow("in-process") << true;
#ifndef _WIN32
    QTest::newRow("tiny13-sim on a pty") << false;
#endif
}

int reading(int16_t command, int bytes, int16_t rts) {
    RTS(rts);
    SENDBYTE(command);
    const int high = READBYTE();
    const int low = READBYTE();
    for (int i = 2; i < bytes; ++i)
        READBYTE();
    return high * 256 + low;
}

// One tick as the panel makes it: ADC2, ADC3, the frequency twice.
std::vector<int> tick() {
    CLEARBUFFER();
    std::vector<int> r;
    r.push_back(reading(56, 2, 1));
    r.push_back(reading(57, 2, 1));
    reading(249, 3, 0);
    r.push_back(reading(249, 3, 0));
    return r;
}

int adc3() {
    return reading(57, 2, 1);
}

void pwm(int16_t setting) {
    RTS(1);
    SENDBYTE(64);
    SENDBYTE(setting);
}

// The board's RC filter: the share of a PWM step that ADC3 shows after `ms`.
double rcShare(double ms) {
    return 1 - std::exp(-ms / 500.0);
}

} // namespace

class TestTarvosSim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { TIMEOUTS(300); }
    void cleanup() { CLOSECOM(); }

    void startSequenceReachesTheBoard_data() { boardRows(); }
    void startSequenceReachesTheBoard();
    void modemLinesReachTheBoardAfterTheBytesBeforeThem();
    void ticksGiveTheReadingsAtTheWiresPace_data();
    void ticksGiveTheReadingsAtTheWiresPace();
    void pwmMovesAdc3ThroughTheFilter_data() { boardRows(); }
    void pwmMovesAdc3ThroughTheFilter();
    void silenceGivesTheTimeOuts_data() { boardRows(); }
    void silenceGivesTheTimeOuts();
    void clearBufferKeepsWhatIsStillOnTheLine_data() { boardRows(); }
    void clearBufferKeepsWhatIsStillOnTheLine();
    void clearBufferKeepsAReplyOnItsWayAtASlowRate();
    void badOptionsRefuseTheOpen_data();
    void badOptionsRefuseTheOpen();
#ifndef _WIN32
    void aPortMapLineNamesTheBoard();
#endif
    void traceShowsItAsAnyPort();

private:
    QTemporaryDir m_dir;
};

void TestTarvosSim::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The library reads the variable on its first call.
    qputenv("TARVOS_TRACE", QDir::toNativeSeparators(m_dir.path() + "/trace.log").toLocal8Bit());
}

void TestTarvosSim::startSequenceReachesTheBoard() {
    QFETCH(bool, inProcess);
    Board board(inProcess, {"--adc2", "512"});
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
    TIMEOUTS(300);
    TIMEINIT();
    DTR(0);
    DELAY(100);
    DTR(1);
    DELAY(100);
    RTS(1);
    SENDBYTE(17);
    SENDBYTE(1);
    DELAY(2);
    SENDBYTE(18);
    CLOSECOM();
    QVERIFY(board.waitFor("hangup"));
    const QList<LogLine> log = board.log();
    QStringList in;
    for (const LogLine &l : log)
        if (l.event.startsWith("in "))
            in << l.event;
    QCOMPARE(in, (QStringList{"in 0x11", "in 0x01", "in 0x12"}));
    QVERIFY(board.events().contains("start"));
    // The pause lies between 1 and 18 on the line: 2 ms and the byte time of 18. (A pty's
    // drain does not wait for tiny13-sim's pacing, so there the pause overlaps the bytes.)
    const double gap = firstAt(log, "in 0x12") - firstAt(log, "in 0x01");
    if (inProcess)
        QVERIFY2(gap >= 2.9 && gap < 50, qPrintable(QString::number(gap)));
}

void TestTarvosSim::modemLinesReachTheBoardAfterTheBytesBeforeThem() {
    Board board(true, {});
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
    DTR(0);
    DELAY(100);
    DTR(1);
    RTS(1);
    // Ten bytes take 10.4 ms on the line: the change of RTS comes after the last of them.
    for (int i = 0; i < 10; ++i)
        SENDBYTE(0);
    RTS(0);
    RTS(0); // the level it has: nothing on the line
    CLOSECOM();
    const QList<LogLine> log = board.log();
    QStringList lines;
    for (const LogLine &l : log)
        if (l.event.startsWith("dtr") || l.event.startsWith("rts"))
            lines << l.event;
    QCOMPARE(lines, (QStringList{"dtr 0", "dtr 1", "rts 1", "rts 0"}));
    const double pulse = firstAt(log, "dtr 1") - firstAt(log, "dtr 0");
    QVERIFY2(pulse >= 99 && pulse < 300, qPrintable(QString::number(pulse)));
    double lastIn = 0;
    for (const LogLine &l : log)
        if (l.event.startsWith("in "))
            lastIn = l.ms;
    const double rtsOff = firstAt(log, "rts 0");
    QVERIFY2(rtsOff >= lastIn && rtsOff - firstAt(log, "rts 1") >= 10,
             qPrintable(QString("%1 %2").arg(rtsOff).arg(lastIn)));
}

void TestTarvosSim::ticksGiveTheReadingsAtTheWiresPace_data() {
    QTest::addColumn<bool>("inProcess");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<double>("wireMs"); // 4 bytes out, 10 back
    QTest::newRow("in-process, 9600 8N1") << true << QByteArray("COM3:9600,N,8,1") << 14.583;
    QTest::newRow("in-process, 4800 8E2") << true << QByteArray("COM3:4800,E,8,2") << 35.0;
#ifndef _WIN32
    QTest::newRow("tiny13-sim on a pty") << false << QByteArray("COM3:9600,N,8,1") << 14.583;
#endif
}

void TestTarvosSim::ticksGiveTheReadingsAtTheWiresPace() {
    QFETCH(bool, inProcess);
    QFETCH(QByteArray, settings);
    QFETCH(double, wireMs);
    Board board(inProcess, {"--adc2", "1023", "--adc3", "1000", "--freq", "1234"});
    QCOMPARE(OPENCOM(settings.constData()), int16_t(1));
    TIMEOUTS(300);
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) {
        const auto start = Clock::now();
        QCOMPARE(tick(), (std::vector<int>{1023, 1000, 1234}));
        ms.push_back(msSince(start));
    }
    std::sort(ms.begin(), ms.end());
    // Never faster than the wire; a doubled byte time must fail, a loaded machine must not.
    QVERIFY2(ms.front() >= wireMs * 0.98, qPrintable(QString::number(ms.front())));
    QVERIFY2(ms[ms.size() / 2] < wireMs * 1.7, qPrintable(QString::number(ms[ms.size() / 2])));
}

void TestTarvosSim::pwmMovesAdc3ThroughTheFilter() {
    QFETCH(bool, inProcess);
    Board board(inProcess, {"--adc2", "0", "--freq", "1000"});
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
    TIMEOUTS(300);
    QVERIFY(adc3() <= 2);
    pwm(255);
    const auto step = Clock::now();
    QTest::qWait(500);
    const int half = adc3();
    const double waited = msSince(step);
    // 1023 counts at full scale, the time constant 0.5 s; the noise gives a count or two, and
    // a loaded machine may hold the test up to 80 ms between the board's reading and the clock.
    const double expected = 1023 * rcShare(waited);
    QVERIFY2(
        std::abs(half - expected) <= 1023 * (rcShare(waited) - rcShare(waited - 80)) + 4,
        qPrintable(QString("%1 after %2 ms, expected %3").arg(half).arg(waited).arg(expected)));
    QTest::qWait(2500);
    QVERIFY(adc3() >= 1000);
    // The board keeps its setting over a close and an open, as on a cable.
    CLOSECOM();
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
    TIMEOUTS(300);
    QVERIFY(adc3() >= 1000);
    pwm(0);
    QTest::qWait(3000);
    QVERIFY(adc3() <= 30);
    QVERIFY(board.waitFor("pwm 0"));
}

void TestTarvosSim::silenceGivesTheTimeOuts() {
    QFETCH(bool, inProcess);
    Board board(inProcess, {"--silent"});
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
    TIMEOUTS(100);
    auto start = Clock::now();
    QCOMPARE(tick(), (std::vector<int>{-257, -257, -257}));
    const double took = msSince(start);
    // Ten reads, each waiting its 100 ms.
    QVERIFY2(took >= 995 && took < 2500, qPrintable(QString::number(took)));
    TIMEOUTS(0);
    start = Clock::now();
    SENDBYTE(56);
    QCOMPARE(READBYTE(), int16_t(-1));
    QVERIFY(msSince(start) < 50);
    CLOSECOM();
    QVERIFY(board.waitFor("in 0x38"));
}

void TestTarvosSim::clearBufferKeepsWhatIsStillOnTheLine() {
    QFETCH(bool, inProcess);
    Board board(inProcess, {"--adc2", "1023"});
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
    TIMEOUTS(300);
    // The reply is whole here 3.1 ms after the command: by 50 ms it has come, and goes.
    SENDBYTE(56);
    QTest::qWait(50);
    CLEARBUFFER();
    QCOMPARE(READBYTE(), int16_t(-1));
    // Cleared at once, the reply is still on its way and comes after the clear.
    SENDBYTE(56);
    CLEARBUFFER();
    QCOMPARE(READBYTE(), int16_t(3));
    QCOMPARE(READBYTE(), int16_t(255));
}

void TestTarvosSim::clearBufferKeepsAReplyOnItsWayAtASlowRate() {
    // The in-process board only: on a pseudo-terminal the clear is the kernel's, which knows
    // nothing of a line's pace.
    Board board(true, {"--adc2", "1023"});
    QCOMPARE(OPENCOM("COM3:300,N,8,1"), int16_t(1));
    TIMEOUTS(300);
    // A byte takes 33.3 ms at 300 baud: the command is whole at the board at 33 ms and its
    // reply bytes here at 67 and 100 ms. A clear at 50 ms falls while the reply is on the
    // line, and the reply comes after it. A machine so slow that the clear comes late tries
    // again, the earlier reply waited out and cleared first.
    bool inFlight = false;
    for (int attempt = 0; attempt < 5 && !inFlight; ++attempt) {
        QTest::qWait(150);
        CLEARBUFFER();
        const auto start = Clock::now();
        SENDBYTE(56);
        QTest::qWait(50);
        CLEARBUFFER();
        inFlight = msSince(start) < 60;
    }
    QVERIFY2(inFlight, "no clear came within 60 ms of the command in five tries");
    const int high = READBYTE();
    const int low = READBYTE();
    QVERIFY2(high == 3 && low == 255,
             qPrintable(QStringLiteral("the clear 50 ms after the command dropped reply bytes "
                                       "still on the line: read %1 and %2 instead of 3 and 255")
                            .arg(high)
                            .arg(low)));
}

void TestTarvosSim::badOptionsRefuseTheOpen_data() {
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("unknown option")
        << QByteArray("--nope") << QByteArray("unknown option \"--nope\"");
    QTest::newRow("not a number") << QByteArray("--adc2 x") << QByteArray("bad value --adc2 \"x\"");
    QTest::newRow("out of range") << QByteArray("--adc3 70000") << QByteArray("bad value");
    QTest::newRow("missing value") << QByteArray("--freq") << QByteArray("--freq needs a value");
    QTest::newRow("no dashes") << QByteArray("adc2 5") << QByteArray("unknown option \"adc2\"");
    QTest::newRow("quote not closed") << QByteArray("--log \"a b") << QByteArray("double quote");
    QTest::newRow("log cannot be opened")
        << QDir::toNativeSeparators(QDir::tempPath() + "/no/such/folder/board.log")
               .prepend("--log ")
               .toLocal8Bit()
        << QByteArray("cannot be opened");
}

void TestTarvosSim::badOptionsRefuseTheOpen() {
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, reason);
    qputenv("TARVOS_COM3", "sim");
    qputenv("TARVOS_SIM", options);
#ifndef _WIN32
    StderrCapture capture;
#endif
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(0));
#ifndef _WIN32
    const QByteArray err = capture.finish();
    QVERIFY2(err.startsWith("tarvos: cannot open COM3 (\"sim\", named by TARVOS_COM3): ") &&
                 err.contains(reason) && err.contains("TARVOS_SIM"),
             err.constData());
    QCOMPARE(err.count('\n'), 1);
#else
    Q_UNUSED(reason);
#endif
    // As with no port: every call returns at once.
    const auto start = Clock::now();
    tick();
    QVERIFY(msSince(start) < 100);
    qunsetenv("TARVOS_SIM");
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
}

#ifndef _WIN32
void TestTarvosSim::aPortMapLineNamesTheBoard() {
    QTemporaryDir config;
    QVERIFY(QDir(config.path()).mkpath("tarvos"));
    QFile map(config.path() + "/tarvos/ports");
    QVERIFY(map.open(QIODevice::WriteOnly));
    map.write("# no board at hand\nCOM5 = sim\n");
    map.close();
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("TARVOS_SYSTEM_PORTS", (config.path() + "/none").toLocal8Bit());
    qunsetenv("TARVOS_COM5");
    qputenv("TARVOS_SIM", "--adc2 700");
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(1));
    TIMEOUTS(300);
    QCOMPARE(reading(56, 2, 1), 700);
}
#endif

void TestTarvosSim::traceShowsItAsAnyPort() {
    Board board(true, {"--adc2", "258"});
    QCOMPARE(OPENCOM("COM3:9600,N,8,1"), int16_t(1));
    TIMEOUTS(300);
    QCOMPARE(reading(56, 2, 1), 258);
    CLOSECOM();
    const QList<LogLine> lines = readLogLines(m_dir.path() + "/trace.log");
    QStringList events;
    for (const LogLine &l : lines)
        events << l.event;
    const QStringList last = events.mid(events.lastIndexOf("OPENCOM \"COM3:9600,N,8,1\" -> 1"));
    QCOMPARE(last, (QStringList{"OPENCOM \"COM3:9600,N,8,1\" -> 1", "TIMEOUTS 300", "RTS 1",
                                "SENDBYTE 56", "READBYTE -> 1", "READBYTE -> 2", "CLOSECOM"}));
}

QTEST_GUILESS_MAIN(TestTarvosSim)
#include "test_tarvos_sim.moc"
