// SPDX-License-Identifier: MIT
// The port map: its lines, its files, and which device an OPENCOM reaches through it (what it
// says of a line naming no serial device: test_port_advice).
#include "portmap.h"
#include "pty.h"
#include "stderrcapture.h"
#include "tarvos.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The parent folder is made first because QFile creates no folders. The file is closed when f goes
// out of scope, so the whole text is on disk by the time a test has the library read it.
void writeFile(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

// Reads a map on a thread of its own, so that a read that hangs fails the test instead of
// stopping it; such a thread is left behind.
std::optional<tarvos::PortMap> readWithin(const std::string &path, std::chrono::seconds bound) {
    // Promise and path are held by the thread's lambda through a shared pointer and a copy. A
    // thread still stuck after this function has returned therefore never writes to a dead stack
    // frame.
    auto done = std::make_shared<std::promise<tarvos::PortMap>>();
    auto result = done->get_future();
    // Detached, because joining would wait as long as the read hangs, and destroying a thread that
    // is neither joined nor detached ends the program.
    std::thread([done, path] { done->set_value(tarvos::readPortMap(path)); }).detach();
    // A future that comes from a promise does not block in its destructor, unlike one from
    // std::async, so returning here really leaves the stuck read behind.
    if (result.wait_for(bound) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

// The home folder that the password database gives this user.
QString passwordHome() {
    // The entry lies in storage that the C library owns and may overwrite at the next lookup, so
    // the text is copied at once. Without an entry the result is a null string, which
    // userMapPath() rejects by asking for a leading slash.
    const passwd *entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

} // namespace

// Two pseudo-terminals play the adapters. A test proves which device an OPENCOM reached by sending
// one byte through the library and reading it at the other end of m_a or m_b. Map files and
// environment variables are shared by all tests, so init() clears them before each row.
class TestPortMap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    // Runs after each row, also after one that failed halfway, so no row starts with the port of
    // the one before still open.
    void cleanup() { CLOSECOM(); }
    void lines_data();
    void lines();
    void badLinesAreToldWithFileAndLineAndSkipped();
    void unreadableMapIsToldAndSkipped();
    void mapFiles_data();
    void mapFiles();
    void deviceFromMapIsQuoted();
    void userMapPath_data();
    void userMapPath();
    void firstMatchWins_data();
    void firstMatchWins();
    void changeCountsAtTheNextOpen();

private:
    // Has to agree with the XDG_CONFIG_HOME set in initTestCase(): the library adds /tarvos/ports
    // to that folder by itself. The system map's path, in contrast, is handed over whole in
    // TARVOS_SYSTEM_PORTS and could be any name.
    QString userMap() const { return m_dir.path() + "/config/tarvos/ports"; }
    QString systemMap() const { return m_dir.path() + "/etc/ports"; }
    QTemporaryDir m_dir;
    Pty m_a, m_b;
};

// Both variables are set before the first library call, so that the maps of the person running the
// tests are neither read nor able to change a result. If a pseudo-terminal is missing, the failure
// here stops the whole run.
void TestPortMap::initTestCase() {
    QVERIFY(m_a.ok() && m_b.ok());
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    qputenv("TARVOS_SYSTEM_PORTS", systemMap().toLocal8Bit());
}

// After this no map and no variable speaks for COM5, and each row adds just the sources it is
// about. Removing a file that is not there fails quietly, which is fine here.
void TestPortMap::init() {
    QFile::remove(userMap());
    QFile::remove(systemMap());
    qunsetenv("TARVOS_COM5");
    TIMEOUTS(300);
}

// A row has three possible outcomes: a mapping, nothing at all (blank line or comment), or no
// mapping but a problem. The last two both have port 0 and differ only in the problem text.
void TestPortMap::lines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("port"); // 0: no mapping
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("problem");
    QTest::newRow("spaced") << QByteArray("COM3 = /dev/ttyUSB0") << 3 << "/dev/ttyUSB0"
                            << "";
    QTest::newRow("tight") << QByteArray("COM3=/dev/ttyUSB0") << 3 << "/dev/ttyUSB0"
                           << "";
    // 255 is the highest number accepted; the row "256" below tries the first one beyond it.
    // Blanks and tabs are dropped at both ends and around the equals sign.
    QTest::newRow("tabs and blanks around")
        << QByteArray("\t COM255 =\t/dev/serial/by-id/usb-x-if00-port0  ") << 255
        << "/dev/serial/by-id/usb-x-if00-port0"
        << "";
    QTest::newRow("blank") << QByteArray("   ") << 0 << ""
                           << "";
    QTest::newRow("comment") << QByteArray("# COM3 = /dev/ttyUSB0") << 0 << ""
                             << "";
    QTest::newRow("no equals") << QByteArray("COM3 /dev/ttyUSB0") << 0 << ""
                               << "not of the form COM<n> = <device>";
    QTest::newRow("not COM") << QByteArray("LPT1 = /dev/lp0") << 0 << ""
                             << "not of the form COM<n> = <device>";
    QTest::newRow("zero") << QByteArray("COM0 = /dev/ttyUSB0") << 0 << ""
                          << "\"COM0\" is not COM1 to COM255";
    QTest::newRow("256") << QByteArray("COM256 = /dev/ttyUSB0") << 0 << ""
                         << "\"COM256\" is not COM1 to COM255";
    // The number would be 3, but the spelling is refused, so each port has one way only to be
    // written.
    QTest::newRow("leading zero") << QByteArray("COM03 = /dev/ttyUSB0") << 0 << ""
                                  << "\"COM03\" is not COM1 to COM255";
    QTest::newRow("relative device") << QByteArray("COM3 = ttyUSB0") << 0 << ""
                                     << "the device of COM3 must be an absolute path or sim";
    QTest::newRow("no device") << QByteArray("COM3 =") << 0 << ""
                               << "the device of COM3 must be an absolute path or sim";
    // The length is given because the array would otherwise end at the NUL: 19 characters up to
    // ttyUSB0, the NUL and the x make 21.
    QTest::newRow("NUL in the device") << QByteArray("COM3 = /dev/ttyUSB0\0x", 21) << 0 << ""
                                       << "holds the control character \\x00";
    // The problem names the byte by its code instead of repeating it, so printing the message
    // cannot send the escape sequence to the reader's terminal.
    QTest::newRow("escape in the device") << QByteArray("COM3 = /dev/tty\x1b[2JUSB0") << 0 << ""
                                          << "holds the control character \\x1b";
    // The one control character let through: a carriage return at the very end, as left by an
    // editor that ends its lines with CR LF, is dropped as part of the line end.
    QTest::newRow("CRLF line end") << QByteArray("COM3 = /dev/ttyUSB0\r") << 3 << "/dev/ttyUSB0"
                                   << "";
    // Whatever the spelling, the device comes back as lower-case "sim", so code after the parser
    // has one form to compare with.
    QTest::newRow("sim in any case") << QByteArray("COM3 = Sim") << 3 << "sim"
                                     << "";
    QTest::newRow("sim with a comment") << QByteArray("COM3 = SIM # Demo") << 3 << "sim"
                                        << "";
    QTest::newRow("a path with a comment")
        << QByteArray("COM3 = /dev/ttyUSB0\t# the board") << 3 << "/dev/ttyUSB0"
        << "";
    // A # starts a comment only after a blank or tab, as in the two rows above. Here it follows a
    // letter directly and stays part of the path; only the trailing blank goes.
    QTest::newRow("a # inside a path")
        << QByteArray("COM3 = /dev/serial/by-id/usb-a#1 ") << 3 << "/dev/serial/by-id/usb-a#1"
        << "";
    // The whole word must be sim; a word that merely begins with it is treated like a relative
    // path.
    QTest::newRow("more than sim") << QByteArray("COM3 = Simulator") << 0 << ""
                                   << "the device of COM3 must be an absolute path or sim";
    QTest::newRow("only a comment after =") << QByteArray("COM3 = # later") << 0 << ""
                                            << "the device of COM3 must be an absolute path or sim";
}

void TestPortMap::lines() {
    QFETCH(QByteArray, line);
    QFETCH(int, port);
    QFETCH(QString, device);
    QFETCH(QString, problem);
    // Compared at the end for good lines too, so a line that is accepted but still complained
    // about fails. The parser's text has no file or line number; readPortMap() puts those in
    // front.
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
    // The second open reads the same map again, yet the count below stays at three rather than
    // six. The direct readPortMap() above has only returned its problems and has not used up the
    // one telling.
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
    // Removed before the checks, since a failing check leaves the function. The QFile::remove() in
    // init() does not take away a folder, and later tests could then not write their map under
    // this name.
    QDir().rmdir(userMap());
    QVERIFY2(err.contains(userMap().toLocal8Bit() + ": cannot be read: is a directory; skipped"),
             err.constData());
    // That the byte arrives at b shows that the system map was used: nothing else names b in this
    // test.
    SENDBYTE(7);
    QCOMPARE(m_b.read(1), QByteArray("\x07"));
}

// Map files that cannot be read whole, or hold what a line may not: each read without waiting,
// the map skipped as a whole or the line alone, and at most a screenful said about it.
void TestPortMap::mapFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("entries");        // good lines read
    QTest::addColumn<QString>("unreadable"); // the start of the reason; empty: readable
    QTest::addColumn<int>("problems");
    QTest::addColumn<QString>("problem"); // in the first problem
    QTest::newRow("byte-order mark") << "bom" << 1 << "" << 0 << "";
    QTest::newRow("NUL in a line") << "nul" << 1 << "" << 1 << ":1: holds the control character";
    // Opening a FIFO without a writer would block, reading a terminal would wait for typing, and
    // /dev/zero never ends. In these three rows the reader has to look at the kind of file before
    // it reads.
    QTest::newRow("FIFO") << "fifo" << 0 << "is a FIFO" << 0 << "";
    QTest::newRow("terminal") << "terminal" << 0 << "is a character device" << 0 << "";
    QTest::newRow("/dev/zero") << "zero" << 0 << "is a character device" << 0 << "";
    QTest::newRow("directory") << "directory" << 0 << "is a directory" << 0 << "";
    // Root reads a file whatever its mode; the row would test nothing there.
    if (::geteuid() != 0)
        QTest::newRow("forbidden")
            << "forbidden" << 0 << QString::fromLocal8Bit(std::strerror(EACCES)) << 0 << "";
    // The limit itself is still allowed: a map of exactly kMaxMapBytes is read, and one byte more
    // makes the library skip the map whole, its good line included.
    QTest::newRow("a megabyte") << "megabyte" << 1 << "" << 0 << "";
    QTest::newRow("a byte more") << "oversized" << 0 << "is larger than" << 0 << "";
    // The list of problems stops growing at kMaxMapProblems + 1, but reading goes on: the good
    // line stands at the very end of the file and must still be found.
    QTest::newRow("a megabyte of bad lines")
        << "bad lines" << 1 << "" << int(tarvos::kMaxMapProblems + 1) << ":1: not of the form";
}

void TestPortMap::mapFiles() {
    QFETCH(QString, kind);
    QFETCH(int, entries);
    QFETCH(QString, unreadable);
    QFETCH(int, problems);
    QFETCH(QString, problem);
    // A folder of its own: the library tells each line about a map once only.
    const QString config = m_dir.path() + "/rows/" + kind;
    const QString map = config + "/tarvos/ports";
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    // A guard, because a failing QVERIFY or QCOMPARE returns from the function at once, and the
    // tests after this one need the usual XDG_CONFIG_HOME again.
    auto restore = qScopeGuard([&] {
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
        // Only the row's own file: the others are links to devices that are not ours.
        if (kind == "forbidden")
            QFile::setPermissions(map, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });
    const QByteArray good = "COM5 = " + QByteArray::fromStdString(m_b.slave()) + "\n";
    const auto megabyte = static_cast<qsizetype>(tarvos::kMaxMapBytes);
    QDir().mkpath(QFileInfo(map).path());
    // The map's name becomes a symbolic link, so the reader has to judge what the link leads to,
    // not the link.
    auto linkTo = [&](const QString &target) { QVERIFY(QFile::link(target, map)); };
    if (kind == "bom") {
        // The mark stands directly before the good line. Were it kept, the line would begin with
        // three foreign bytes instead of COM and be refused.
        writeFile(map, "\xEF\xBB\xBF" + good);
    } else if (kind == "nul") {
        // The NUL is added as an array of its own, since a plain literal would end there. Were the
        // line cut at the NUL, it would map COM5 to /dev/ttyUSB0 and the good line below would be
        // the duplicate.
        writeFile(map, "COM5 = /dev/ttyUSB0" + QByteArray(1, '\0') + "9\n" + good);
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(map).constData(), 0600), 0);
    } else if (kind == "terminal") {
        linkTo(QString::fromStdString(m_a.slave()));
    } else if (kind == "zero") {
        linkTo("/dev/zero");
    } else if (kind == "directory") {
        QVERIFY(QDir().mkdir(map));
    } else if (kind == "forbidden") {
        writeFile(map, good);
        // An empty set of permissions takes reading away from the owner as well, so opening the
        // file fails with EACCES.
        QVERIFY(QFile::setPermissions(map, QFileDevice::Permissions()));
    } else if (kind == "megabyte" || kind == "oversized") {
        // The filler is sized so that the file hits the limit exactly. With a good line of 18
        // bytes, the limit less 20 x's plus # and line end make the limit less 18, and the good
        // line fills it up. The oversized kind gets one more line end.
        const QByteArray comment = "#" + QByteArray(megabyte - good.size() - 2, 'x') + "\n";
        writeFile(map, comment + good + (kind == "oversized" ? "\n" : ""));
        QCOMPARE(QFileInfo(map).size(), megabyte + (kind == "oversized" ? 1 : 0));
    } else if (kind == "bad lines") {
        QByteArray text(megabyte - good.size(), '\n');
        // Turns the line ends into "x\nx\nx\n...", one bad line for every two bytes. The bound i +
        // 1 keeps the last byte a line end whether the size is odd or even, so the good line
        // starts on a line of its own.
        for (qsizetype i = 0; i + 1 < text.size(); i += 2)
            text[i] = 'x';
        writeFile(map, text + good);
    }
    const auto read = readWithin(map.toStdString(), std::chrono::seconds(10));
    QVERIFY2(read, "reading the map did not end");
    QCOMPARE(int(read->entries.size()), entries);
    if (entries > 0)
        QCOMPARE(QString::fromStdString(read->entries[0].device),
                 QString::fromStdString(m_b.slave()));
    QVERIFY2(QString::fromStdString(read->unreadable).startsWith(unreadable),
             read->unreadable.c_str());
    // The check of the beginning alone would not notice a reason given for a map that was read
    // well; this one asks that there is none.
    QCOMPARE(read->unreadable.empty(), unreadable.isEmpty());
    QCOMPARE(int(read->problems.size()), problems);
    if (problems > 0)
        QVERIFY2(QString::fromStdString(read->problems[0]).contains(problem),
                 read->problems[0].c_str());

    // Through the library: the map's good line counts, or the system map's when the user's is
    // skipped whole; what it says about the map stays a few lines.
    writeFile(systemMap(), good);
    StderrCapture capture;
    // Both maps name b's device, so this open has to succeed for each kind of file, whichever of
    // the two maps ends up being used.
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(1));
    const QByteArray err = capture.finish();
    QVERIFY2(err.count('\n') <= int(tarvos::kMaxMapProblems) + 1, err.left(4000).constData());
    if (!unreadable.isEmpty())
        QVERIFY2(err.contains(map.toLocal8Bit() + ": cannot be read: " + unreadable.toLocal8Bit()),
                 err.constData());
    SENDBYTE(7);
    QCOMPARE(m_b.read(1), QByteArray("\x07"));
}

// A quotation mark inside the path is shown as \x22, so it cannot be taken for the end of the
// quoted path. The backslash and the two UTF-8 bytes of the umlaut are printed as they are.
void TestPortMap::deviceFromMapIsQuoted() {
    writeFile(userMap(), "COM5 = /nonexistent/a\"b\\c\xc3\xa4\n");
    StderrCapture capture;
    QCOMPARE(OPENCOM("COM5:9600,N,8,1"), int16_t(0));
    const QByteArray err = capture.finish();
    QVERIFY2(
        err.startsWith("tarvos: cannot open COM5 (\"/nonexistent/a\\x22b\\c\xc3\xa4\", named by "),
        err.constData());
}

// The order tried is XDG_CONFIG_HOME, then .config in HOME, then .config in the password
// database's home. A relative value is passed over like an unset one, since the folder it means
// would change with the working directory.
void TestPortMap::userMapPath_data() {
    QTest::addColumn<QByteArray>("config"); // "-": unset
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("folder"); // "passwd": the password database's home
    QTest::newRow("XDG_CONFIG_HOME") << QByteArray("/x/conf") << QByteArray("/x/home") << "/x/conf";
    QTest::newRow("HOME") << QByteArray("-") << QByteArray("/x/home") << "/x/home/.config";
    QTest::newRow("relative XDG_CONFIG_HOME")
        << QByteArray("conf") << QByteArray("/x/home") << "/x/home/.config";
    QTest::newRow("relative HOME") << QByteArray("-") << QByteArray("home") << "passwd";
    QTest::newRow("both relative") << QByteArray("conf") << QByteArray("home") << "passwd";
    QTest::newRow("empty HOME") << QByteArray("") << QByteArray("") << "passwd";
    QTest::newRow("neither") << QByteArray("-") << QByteArray("-") << "passwd";
}

void TestPortMap::userMapPath() {
    QFETCH(QByteArray, config);
    QFETCH(QByteArray, home);
    QFETCH(QString, folder);
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    // qgetenv() returns an empty array both for an unset variable and for an empty one, so whether
    // HOME existed has to be remembered separately.
    const bool hadHome = qEnvironmentVariableIsSet("HOME");
    auto set = [](const char *name, const QByteArray &value) {
        if (value == "-")
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("XDG_CONFIG_HOME", config);
    set("HOME", home);
    // Asked while the row's variables are in force. They are put back right after, ahead of the
    // checks, because a failed check would skip the restoring.
    const QString path = QString::fromStdString(tarvos::userMapPath());
    qputenv("XDG_CONFIG_HOME", savedConfig);
    if (hadHome)
        qputenv("HOME", savedHome);
    const QString passwd = passwordHome();
    // The expected folder depends on who runs the test, so the placeholder is replaced only here.
    if (folder == "passwd") {
        QVERIFY(passwd.startsWith('/'));
        folder = passwd + "/.config";
    }
    QCOMPARE(path, folder + "/tarvos/ports");
}

// The order is variable, user's map, system map, default. The variable and the system map both
// name a and the user's map names b, so each row's winner can be told from where the byte arrives.
void TestPortMap::firstMatchWins_data() {
    QTest::addColumn<bool>("variable");
    QTest::addColumn<QByteArray>("user"); // the user's map, B standing for b's device
    QTest::addColumn<bool>("system");
    QTest::addColumn<QString>("winner"); // "a", "b", "default", or "skipped": not opened
    const QByteArray toB = "COM5 = B\n";
    QTest::newRow("variable over both maps") << true << toB << true << "a";
    QTest::newRow("user map over system map") << false << toB << true << "b";
    QTest::newRow("system map alone") << false << QByteArray() << true << "a";
    QTest::newRow("nothing: the default") << false << QByteArray() << false << "default";
    // A line meant for the port that cannot be read: neither the next map nor the default is
    // what the user asked for.
    QTest::newRow("a bad line over the system map")
        << false << QByteArray("# mine\nCOM5 = ttyUSB0\n") << true << "skipped";
    QTest::newRow("a bad line over the default")
        << false << QByteArray("# mine\nCOM5 = Simulator\n") << false << "skipped";
    // A bad line only blocks its port while no good one follows. It does not count as a mapping
    // either, so the second line is no duplicate.
    QTest::newRow("a good line after a bad one")
        << false << QByteArray("COM5 = x\n" + toB) << true << "b";
    QTest::newRow("a bad line for another port")
        << false << QByteArray("COM6 = x\n") << true << "a";
    QTest::newRow("variable over a bad line") << true << QByteArray("COM5 = x\n") << false << "a";
}

void TestPortMap::firstMatchWins() {
    QFETCH(bool, variable);
    QFETCH(QByteArray, user);
    QFETCH(bool, system);
    QFETCH(QString, winner);
    const QByteArray a = QByteArray::fromStdString(m_a.slave());
    const QByteArray b = QByteArray::fromStdString(m_b.slave());
    if (variable)
        qputenv("TARVOS_COM5", a);
    // Each capital B in the row's text is replaced. With b at /dev/pts/4 the bad device ttyUSB0
    // becomes ttyUS/dev/pts/40, which is still relative, so that row keeps its bad line.
    if (!user.isEmpty())
        writeFile(userMap(), user.replace("B", b));
    if (system)
        writeFile(systemMap(), "COM5 = " + a + "\n");
    StderrCapture capture;
    const int16_t opened = OPENCOM("COM5:9600,N,8,1");
    const QByteArray err = capture.finish();
    // The default is /dev/ttyS with the port's number less one, so COM5 gives ttyS4. The message
    // also lists both maps as read, the user's first, although neither file exists in this row.
    if (winner == "default") {
        QCOMPARE(opened, int16_t(0));
        QVERIFY2(err.contains("(/dev/ttyS4, the default for COM5)"), err.constData());
        QVERIFY2(err.contains("(maps read: " + userMap().toLocal8Bit() + ", " +
                              systemMap().toLocal8Bit() + ")"),
                 err.constData());
        return;
    }
    if (winner == "skipped") {
        QCOMPARE(opened, int16_t(0));
        const QByteArray at = userMap().toLocal8Bit() + ":2";
        QCOMPARE(QByteArray(LASTREASON()), "mapline " + at);
        QVERIFY2(QByteArray(LASTERROR())
                     .startsWith("cannot open COM5: its line " + at +
                                 " was skipped: the device of COM5 must be an absolute path or "
                                 "sim; mend that line"),
                 LASTERROR());
        QVERIFY2(err.contains("tarvos: " + QByteArray(LASTERROR()) + "\n"), err.constData());
        QVERIFY2(!err.contains("/dev/ttyS4"), err.constData());
        return;
    }
    QCOMPARE(opened, int16_t(1));
    SENDBYTE(42);
    QCOMPARE((winner == "a" ? m_a : m_b).read(1), QByteArray("\x2a"));
    // The other device must stay silent. The short wait is there because this read is expected to
    // get nothing and would otherwise use up its full time in each row.
    QCOMPARE((winner == "a" ? m_b : m_a).read(1, std::chrono::milliseconds(50)), QByteArray());
}

// The maps are read afresh at each open and not kept from the first one. The port is still open on
// a when the second OPENCOM comes; the library lets go of it and moves to b without a CLOSECOM.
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
