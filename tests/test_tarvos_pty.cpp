// SPDX-License-Identifier: MIT
// The real serial library against a pseudo-terminal that the test holds.
#include "elapsed.h"
#include "loglines.h"
#include "pty.h"
#include "stderrcapture.h"
#include "tarvos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/file.h>
#include <sys/time.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Runs `f` with standard error going to a file, and returns what was written.
template <typename F> QByteArray captureStderr(F f) {
    // The capture has to stand before f() runs, or its first output would be missed. A QCOMPARE
    // inside f leaves only f when it fails: the test is marked as failed, but goes on to finish()
    // and the lines after it.
    StderrCapture capture;
    f();
    return capture.finish();
}

} // namespace

// Each test gets a pseudo-terminal of its own as COM7: init() makes it and names it to the
// library, the test plays the board at its master end, and cleanup() closes the port. Port,
// time-out and trace belong to the library and outlive a single test, so what a test changes there
// must be set again.
class TestTarvosPty : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Runs after a failed test too, where a QCOMPARE has returned early, so the next one starts
    // with no port open.
    void cleanup() { CLOSECOM(); }
    void cleanupTestCase();

    void bytesBothWays();
    void everyRateSetsItsLineSpeed_data();
    void everyRateSetsItsLineSpeed();
    void everyByteValuePassesUntranslated();
    void readTimesOut();
    void signalsDoNotStretchOrCutTheTimeOut();
    void clearBufferDropsWhatIsWaiting();
    void vanishedPeerClosesThePort();
    void noPortReturnsAtOnce();
    void outOfRangeValueIsNotSent();
    void modemLinesOnPtyKeepThePortOpen();
    void reopenClosesTheOldPortFirst();
    void closeRightAfterASendDeliversIt();
    void refusedSettingsTouchNoDevice();
    void missingDeviceNamesPortDeviceAndAdvice();
    void portHeldByAnotherProgramFails();
    void unlockedHolderIsNamedAndRefused_data();
    void unlockedHolderIsNamedAndRefused();
    void regularFileIsNotASerialDevice();
    void delayWaits();
    void traceRecordsEveryCall();

private:
    QTemporaryDir m_dir;
    // Owned here: init() deletes the one before, cleanupTestCase() the last.
    Pty *m_pty = nullptr;
};

// Qt Test runs this before the first init(), whose TIMEOUTS would otherwise be the library's first
// call, with no trace named yet.
void TestTarvosPty::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The library reads the variable on its first call.
    qputenv("TARVOS_TRACE", (m_dir.path() + "/trace.log").toLocal8Bit());
}

void TestTarvosPty::init() {
    delete m_pty;
    m_pty = new Pty;
    QVERIFY(m_pty->ok());
    // The new terminal may have another name than the last, so the variable is set anew each time,
    // before a test calls OPENCOM.
    qputenv("TARVOS_COM7", QByteArray::fromStdString(m_pty->slave()));
    // Puts back what earlier tests changed; they use values from 0 to 2000.
    TIMEOUTS(300);
}

void TestTarvosPty::cleanupTestCase() {
    CLOSECOM();
    delete m_pty;
    m_pty = nullptr;
}

void TestTarvosPty::bytesBothWays() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    SENDBYTE(56);
    QCOMPARE(m_pty->read(1), QByteArray("\x38"));
    m_pty->write(QByteArray("\x03\xff", 2));
    QCOMPARE(READBYTE(), int16_t(3));
    // A byte of 255 must come back as 255, since -1 is the answer for "no byte".
    QCOMPARE(READBYTE(), int16_t(255));
}

void TestTarvosPty::everyRateSetsItsLineSpeed_data() {
    // Written out here rather than taken from the library's table, so that a rate lost from
    // it, or mapped to another speed, shows.
    QTest::addColumn<int>("baud");
    QTest::addColumn<speed_t>("speed");
    // Both columns are needed: a B constant is a code of termios, whose value need not be the rate
    // itself.
    const std::pair<int, speed_t> rates[] = {
        {50, B50},         {75, B75},           {110, B110},        {134, B134},
        {150, B150},       {200, B200},         {300, B300},        {600, B600},
        {1200, B1200},     {1800, B1800},       {2400, B2400},      {4800, B4800},
        {9600, B9600},     {19200, B19200},     {38400, B38400},    {57600, B57600},
        {115200, B115200}, {230400, B230400},   {460800, B460800},  {500000, B500000},
        {921600, B921600}, {1000000, B1000000}, {2000000, B2000000}};
    for (const auto &[baud, speed] : rates)
        QTest::addRow("%d", baud) << baud << speed;
}

void TestTarvosPty::everyRateSetsItsLineSpeed() {
    QFETCH(int, baud);
    QFETCH(speed_t, speed);
    const QByteArray settings = "COM7:" + QByteArray::number(baud) + ",N,8,1";
    QCOMPARE(OPENCOM(settings.constData()), int16_t(1));
    // A pseudo-terminal keeps the speed it was given, as a serial driver reports it.
    const int fd = ::open(m_pty->slave().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(fd >= 0);
    termios tio{};
    // The result is kept so that the descriptor is closed before a failing check can leave the
    // function.
    const bool read = ::tcgetattr(fd, &tio) == 0;
    ::close(fd);
    QVERIFY(read);
    QCOMPARE(cfgetospeed(&tio), speed);
    // Input and output speed are separate fields in termios; both must be set.
    QCOMPARE(cfgetispeed(&tio), speed);
}

void TestTarvosPty::everyByteValuePassesUntranslated() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    QByteArray all;
    // The range includes what a terminal would act on or change unless set to raw: 3 (interrupt),
    // 10 and 13 (line ends), 17 and 19 (flow control).
    for (int v = 0; v < 256; ++v) {
        all.append(char(v));
        SENDBYTE(int16_t(v));
    }
    QCOMPARE(m_pty->read(256), all);
    m_pty->write(all);
    for (int v = 0; v < 256; ++v)
        QCOMPARE(READBYTE(), int16_t(v));
    // With echo left on, the terminal would have sent the bytes just written back to this end.
    QCOMPARE(m_pty->read(1, 50ms), QByteArray()); // nothing echoed back
}

void TestTarvosPty::readTimesOut() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    TIMEOUTS(100);
    const auto start = Clock::now();
    QCOMPARE(READBYTE(), int16_t(-1));
    // The 5 ms below the time-out allow for rounding in the clocks and timers.
    QVERIFY(msSince(start) >= 95);
    TIMEOUTS(0);
    QCOMPARE(READBYTE(), int16_t(-1));
}

void TestTarvosPty::signalsDoNotStretchOrCutTheTimeOut() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    TIMEOUTS(200);
    // A signal every 15 ms interrupts the wait over and over.
    struct sigaction sa {};
    // The handler does nothing but must exist: an ignored signal interrupts no call, and SIGALRM's
    // default action ends the process. The flags stay 0, without SA_RESTART, so a waiting call
    // returns with EINTR.
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    ::sigaction(SIGALRM, &sa, &old);
    // First delay and period in microseconds: about 13 signals fall into the 200 ms.
    itimerval every{{0, 15000}, {0, 15000}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
    const auto start = Clock::now();
    const int16_t got = READBYTE();
    const double took = msSince(start);
    // The timer stops before the old handler returns, or a late signal would meet the default
    // action. The checks come after both, since a failing one returns at once.
    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    QCOMPARE(got, int16_t(-1));
    // Giving up at the first signal would end the wait near 15 ms; starting the full 200 ms again
    // after each would never end it.
    QVERIFY2(took >= 195 && took < 1000, qPrintable(QString::number(took)));
}

void TestTarvosPty::clearBufferDropsWhatIsWaiting() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    TIMEOUTS(100);
    // Some bytes taken into the library's own buffer, more still in the driver.
    m_pty->write("\x01\x02\x03");
    QCOMPARE(READBYTE(), int16_t(1));
    m_pty->write("\x04\x05");
    QTest::qWait(50);
    CLEARBUFFER();
    // A byte left in either place would be read here in place of the time-out.
    QCOMPARE(READBYTE(), int16_t(-1));
    // The clear drops only what had come before it; a later byte is read as usual.
    m_pty->write("\x09");
    QCOMPARE(READBYTE(), int16_t(9));
}

void TestTarvosPty::vanishedPeerClosesThePort() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    // Longer than the 900 ms allowed below, so a read that waits out its time fails the check.
    TIMEOUTS(1000);
    m_pty->closeMaster();
    auto start = Clock::now();
    QCOMPARE(READBYTE(), int16_t(-1));
    QVERIFY2(msSince(start) < 900, "a hang-up must not wait for the time-out");
    // From now on the calls behave as with no port: prompt, harmless.
    start = Clock::now();
    // Were each read to wait its full second, the loop would take 20 s.
    for (int i = 0; i < 20; ++i) {
        SENDBYTE(56);
        QCOMPARE(READBYTE(), int16_t(-1));
    }
    QVERIFY(msSince(start) < 900);
    // A new device under the same name opens again.
    init();
    // init() has made a new terminal and pointed COM7 at it; the library takes it up only through
    // this call.
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    SENDBYTE(57);
    QCOMPARE(m_pty->read(1), QByteArray("\x39"));
}

void TestTarvosPty::noPortReturnsAtOnce() {
    CLOSECOM();
    // Twice the limit below, so a single wait for the time-out would show.
    TIMEOUTS(2000);
    const auto start = Clock::now();
    CLEARBUFFER();
    RTS(1);
    DTR(0);
    SENDBYTE(56);
    QCOMPARE(READBYTE(), int16_t(-1));
    CLOSECOM();
    QVERIFY(msSince(start) < 1000);
    QCOMPARE(m_pty->read(1, 50ms), QByteArray());
}

void TestTarvosPty::outOfRangeValueIsNotSent() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    SENDBYTE(256);
    SENDBYTE(-1);
    SENDBYTE(1000);
    SENDBYTE(7);
    // Cut down to a byte, the three refused values would arrive as 0, 255 and 232. Asking for four
    // bytes gives each of them room to appear.
    QCOMPARE(m_pty->read(4, 100ms), QByteArray("\x07"));
}

void TestTarvosPty::modemLinesOnPtyKeepThePortOpen() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    DTR(0);
    DTR(1);
    RTS(0);
    RTS(1);
    // A pseudo-terminal has no modem lines to set. The byte that still arrives shows that the
    // calls before it did not cost the port.
    SENDBYTE(17);
    QCOMPARE(m_pty->read(1), QByteArray("\x11"));
}

void TestTarvosPty::closeRightAfterASendDeliversIt() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    SENDBYTE(0x55);
    SENDBYTE(0x2a);
    CLOSECOM();
    // Both bytes must be there although the port was closed straight after the sends: closing may
    // not throw away output.
    QCOMPARE(m_pty->read(2), QByteArray("\x55\x2a"));
}

void TestTarvosPty::reopenClosesTheOldPortFirst() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    // Opening again would fail on our own exclusive lock if the old descriptor stayed.
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    // The byte has to go out through the second opening, the first one being closed.
    SENDBYTE(18);
    QCOMPARE(m_pty->read(1), QByteArray("\x12"));
}

void TestTarvosPty::refusedSettingsTouchNoDevice() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    QByteArray err;
    // The blank before the colon is what makes this setting invalid; the device itself is there
    // and free.
    err = captureStderr([] { QCOMPARE(OPENCOM("COM7 :9600,N,8,1"), int16_t(0)); });
    QVERIFY2(err.contains("is not a port setting"), err.constData());
    // The refused call also closed the port that was open.
    SENDBYTE(1);
    QCOMPARE(m_pty->read(1, 50ms), QByteArray());
    // A null pointer is refused like a bad text, with 0.
    QCOMPARE(OPENCOM(nullptr), int16_t(0));
}

void TestTarvosPty::missingDeviceNamesPortDeviceAndAdvice() {
    qputenv("TARVOS_COM9", (m_dir.path() + "/no-such-device").toLocal8Bit());
    const QByteArray err = captureStderr([] { QCOMPARE(OPENCOM("COM9:9600,N,8,1"), int16_t(0)); });
    QVERIFY2(err.contains("COM9"), err.constData());
    QVERIFY2(err.contains("no-such-device"), err.constData());
    // The advice names the variable that chooses the device for this port.
    QVERIFY2(err.contains("TARVOS_COM9"), err.constData());
    // The whole message is one line.
    QCOMPARE(err.count('\n'), 1);
}

void TestTarvosPty::portHeldByAnotherProgramFails() {
    const int other = ::open(m_pty->slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(other >= 0);
    // A flock lock belongs to the open file description, not to the process, so this second
    // opening blocks the library just as another program's would.
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
    const QByteArray err = captureStderr([] { QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(0)); });
    ::close(other);
    QVERIFY2(err.contains("in use by another program; close that program first"), err.constData());
    QCOMPARE(err.count("another program"), 1);
    // Closing the descriptor released its lock, so the refusal does not last.
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
}

void TestTarvosPty::unlockedHolderIsNamedAndRefused_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("cat") << "cat";
    QTest::newRow("a name with a blank") << "Web Content";
}

void TestTarvosPty::unlockedHolderIsNamedAndRefused() {
    QFETCH(QString, name);
    // A program that has the device open without a lock, and reads it: cat under the name.
    const QString program = m_dir.path() + "/" + name;
    // The copy gives the process its name; a link or an argument would not serve as plainly. A
    // copy left by an earlier run of the row is used again.
    QVERIFY(QFile::exists(program) || QFile::copy(QStandardPaths::findExecutable("cat"), program));
    QProcess holder;
    holder.start(program, {QString::fromStdString(m_pty->slave())});
    QVERIFY(holder.waitForStarted());
    // Once cat has the device open.
    const QDir fds(QString("/proc/%1/fd").arg(holder.processId()));
    const QString slave = QString::fromStdString(m_pty->slave());
    // Started is not yet opened: an OPENCOM before cat holds the device would find no holder and
    // succeed.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Each open file is a link in this folder. QDir::System is needed to list links to
            // devices, such as the terminal looked for.
            for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System))
                if (fd.symLinkTarget() == slave)
                    return true;
            return false;
        },
        3000));
    const QByteArray err = captureStderr([] { QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(0)); });
    // The name must come back whole, blank included, together with the process number.
    QVERIFY2(
        err.contains(QString("in use by another program: %1 (process %2); close that program first")
                         .arg(name)
                         .arg(holder.processId())
                         .toLocal8Bit()),
        err.constData());
    QCOMPARE(err.count("another program"), 1);
    // The process must be gone, not merely signalled, before the device counts as free for the
    // last OPENCOM.
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
}

void TestTarvosPty::regularFileIsNotASerialDevice() {
    const QString path = m_dir.path() + "/plain-file";
    {
        // The block closes the file, and so writes out its text, before the library looks at it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    qputenv("TARVOS_COM8", path.toLocal8Bit());
    const QByteArray err = captureStderr([] { QCOMPARE(OPENCOM("COM8:9600,N,8,1"), int16_t(0)); });
    QVERIFY2(err.contains("is a regular file, not a serial device"), err.constData());
    // Had the file been opened as a port, this byte would change its contents, which are compared
    // below.
    SENDBYTE(65);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("keep"));
}

void TestTarvosPty::delayWaits() {
    auto start = Clock::now();
    DELAY(30);
    QVERIFY(msSince(start) >= 29);
    start = Clock::now();
    // Neither is a length of time, and both must return promptly. NaN needs its own case because
    // every ordered comparison with it is false, so a test for "less than 0" does not catch it.
    DELAY(-5);
    DELAY(std::numeric_limits<double>::quiet_NaN());
    QVERIFY(msSince(start) < 1000);
}

void TestTarvosPty::traceRecordsEveryCall() {
    QCOMPARE(OPENCOM("COM7:9600,N,8,1"), int16_t(1));
    SENDBYTE(64);
    m_pty->write("\x05");
    QCOMPARE(READBYTE(), int16_t(5));
    CLOSECOM();
    const QList<LogLine> lines = readLogLines(m_dir.path() + "/trace.log");
    // firstAt() gives the time of the first line with this event, and a time above 0 counts as
    // found.
    auto has = [&](const QString &event) { return firstAt(lines, event) > 0; };
    QVERIFY(has("OPENCOM \"COM7:9600,N,8,1\" -> 1"));
    QVERIFY(has("SENDBYTE 64"));
    QVERIFY(has("READBYTE -> 5"));
    QVERIFY(has("CLOSECOM"));
    // This line comes from init(), not from the test itself.
    QVERIFY(has("TIMEOUTS 300"));
}

// A core application without a GUI: QProcess and the qWait calls work with its event loop.
QTEST_GUILESS_MAIN(TestTarvosPty)
#include "test_tarvos_pty.moc"
