// SPDX-License-Identifier: MIT
// A recording left running for days: its name replaced under it, a second writer, a disk that
// stalls while it ends or the panel closes; and "Daten speichern…" beside it, on a thread of
// its own. (The full disk and fsync: recording_disk.sh and recording_fsync.sh.)
#include "backgroundrecording.h"
#include "endedrecording.h"
#include "historycontroller.h"
#include "historycsv.h"
#include "historystore.h"
#include "historyticks.h"
#include "historywindow.h"
#include "ordinaryuser.h"
#include "recording.h"
#include "recordingbadge.h"
#include "stderrcapture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace std::chrono_literals;

// A disk whose flush hangs, as a USB stick's does once its cache is full or a network share's
// when the server is gone: fsync() and fdatasync() of a file in the stalled folder wait until
// the disk answers again. This program's own, in place of the system's: every other file's
// sync goes straight to the kernel.
namespace stalledsync {

std::mutex mutex;
std::condition_variable answered;
QByteArray folder; // empty: every disk answers
int waiting = 0;   // syncs that wait now

bool stalls(int fd) {
    char link[4096];
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(proc.constData(), link, sizeof link - 1);
    const std::lock_guard lock(mutex);
    return n > 0 && !folder.isEmpty() && QByteArray(link, n).startsWith(folder + '/');
}

void waitIfStalled(int fd) {
    if (!stalls(fd))
        return;
    std::unique_lock lock(mutex);
    ++waiting;
    answered.wait(lock, [] { return folder.isEmpty(); });
    --waiting;
}

} // namespace stalledsync

extern "C" int fsync(int fd) {
    stalledsync::waitIfStalled(fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
    stalledsync::waitIfStalled(fd);
    return int(::syscall(SYS_fdatasync, fd));
}

namespace {

QByteArray rows(int from, int to, std::int64_t originMs = 0) {
    QByteArray bytes;
    for (int i = from; i < to; ++i)
        bytes += historycsv::row(sessionTick(i), originMs);
    return bytes;
}

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Fails the whole test, naming `what`, unless released within `bound`: for a call that would
// otherwise never return. It speaks on standard error as it was when it was made.
class Watchdog {
public:
    Watchdog(const char *what, std::chrono::seconds bound)
        : m_stderr(::dup(2)), m_thread([this, what, bound] {
              std::unique_lock lock(m_mutex);
              if (!m_released.wait_for(lock, bound, [this] { return m_done; })) {
                  ::dprintf(m_stderr, "FAIL!  : %s (still waiting after %llds)\n", what,
                            static_cast<long long>(bound.count()));
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_released.notify_one();
        m_thread.join();
        ::close(m_stderr);
    }

private:
    int m_stderr = -1;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_done = false;
    std::thread m_thread;
};

// A disk that stalls: a FIFO whose reader reads nothing until told, so once its buffer is full
// every write waits, as on a stick that stopped answering.
class StalledDisk {
public:
    StalledDisk() {
        m_path = m_dir.filePath(QStringLiteral("stalled.csv"));
        if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0)
            m_reader = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK);
    }
    ~StalledDisk() {
        if (m_reader >= 0)
            ::close(m_reader);
    }
    bool ready() const { return m_reader >= 0; }
    // The disk is gone: whatever waits to be written fails.
    void vanish() {
        ::close(m_reader);
        m_reader = -1;
    }
    QString path() const { return m_path; }
    // The writer waits: the pipe's buffer (64 KiB) holds all it takes, short of a row, since
    // a row's write waits until it fits whole.
    bool full() const {
        int queued = 0;
        return ::ioctl(m_reader, FIONREAD, &queued) == 0 && queued >= 65536 - 4096;
    }
    // The disk answers again: everything until the writer closes its end.
    QByteArray drain() {
        QByteArray got;
        char buffer[65536];
        QTest::qWaitFor(
            [&] {
                for (;;) {
                    const ssize_t n = ::read(m_reader, buffer, sizeof buffer);
                    if (n > 0)
                        got.append(buffer, n);
                    else
                        return n == 0; // the end; -1 with EAGAIN: more may come
                }
            },
            20000);
        return got;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_reader = -1;
};

// The folder of a StalledSync: while it lives, every sync of a file in it waits, until
// answer().
class StalledFolder {
public:
    StalledFolder() {
        const std::lock_guard lock(stalledsync::mutex);
        stalledsync::folder = QFile::encodeName(QDir(m_dir.path()).canonicalPath());
    }
    ~StalledFolder() { answer(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    bool waiting() const {
        const std::lock_guard lock(stalledsync::mutex);
        return stalledsync::waiting > 0;
    }
    void answer() {
        {
            const std::lock_guard lock(stalledsync::mutex);
            stalledsync::folder.clear();
        }
        stalledsync::answered.notify_all();
    }
    QStringList files() const { return QDir(path()).entryList(QDir::Files | QDir::Hidden); }

private:
    QTemporaryDir m_dir;
};

// Appends ticks from `from` until the writer waits for the stalled disk, and a hundred more
// behind it; the next tick's index.
int fillUntilStalled(const std::function<void(const HistoryTick &)> &append, StalledDisk &disk,
                     int from) {
    int i = from;
    while (!disk.full() && i < from + 20000) {
        for (int k = 0; k < 100; ++k)
            append(sessionTick(i++));
        QTest::qWait(5);
    }
    for (int k = 0; k < 100; ++k)
        append(sessionTick(i++));
    return i;
}

} // namespace

class TestRecording : public QObject {
    Q_OBJECT
private slots:
    void replacedNameEndsIt_data();
    void replacedNameEndsIt();
    void anotherProgramIsRefused();
    void endingNeverWaitsForAStalledDisk();
    void startNeverWaitsForTheFile_data();
    void startNeverWaitsForTheFile();
    void failedWriterCountsTheRowsLeft();
    void fullQueueEndsIt();
    void closingLeavesAStalledDiskBehind();
    void theEndedBadgeCountsTheLastRows();
    void savingOntoTheRecordingIsRefused();
    void savingRunsBesideTheTicks();
    void cancelledSaveLeavesNoFile_data();
    void cancelledSaveLeavesNoFile();
    void savingOntoWhatIsNoFile_data();
    void savingOntoWhatIsNoFile();
    void cancellingASaveOnAStalledDisk_data();
    void cancellingASaveOnAStalledDisk();
    void closingWhileASaveWaitsForTheDisk();
};

// What sync tools, editors and a careless hand do to a file being written.
void TestRecording::replacedNameEndsIt_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a copy renamed over it") << "copy"
                                            << "durch eine andere ersetzt";
    QTest::newRow("a link moved over it") << "link"
                                          << "symbolische Verknüpfung";
    QTest::newRow("deleted") << "delete"
                             << "nicht mehr da";
}

void TestRecording::replacedNameEndsIt() {
    QFETCH(QString, how);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    const QString other = dir.filePath(QStringLiteral("b.csv"));
    Recording rec;
    QVERIFY(rec.start(path, 0));
    QVERIFY(rec.append(sessionTick(0)));
    QByteArray replacement = "ersetzt\r\n";
    if (how == "copy") {
        QVERIFY(QFile::copy(path, other));
        replacement = contents(other);
        QVERIFY(::rename(QFile::encodeName(other).constData(),
                         QFile::encodeName(path).constData()) == 0);
    } else if (how == "link") {
        QFile target(other);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write(replacement);
        target.close();
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(other, link));
        QVERIFY(::rename(QFile::encodeName(link).constData(),
                         QFile::encodeName(path).constData()) == 0);
    } else {
        QVERIFY(QFile::remove(path));
    }
    QVERIFY2(!rec.append(sessionTick(1)), "the recording went on into a file without a name");
    QVERIFY(!rec.active());
    QVERIFY2(rec.error().contains(reason), qPrintable(rec.error()));
    // The new file is left as it came.
    if (how != "delete")
        QCOMPARE(contents(path), replacement);
}

// A second panel given the same file name is refused, and the first's rows stay whole. (The
// same within one program, on each system: test_history.)
void TestRecording::anotherProgramIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    Recording first;
    QVERIFY(first.start(path, 0));
    for (int i = 0; i < 3; ++i)
        QVERIFY(first.append(sessionTick(i)));
    if (runsAsAnotherUser()) {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner | QFileDevice::ExeOther |
                                              QFileDevice::WriteOther | QFileDevice::ReadOther);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther);
    }
    QProcess panel;
    startAsOrdinaryUser(panel, QStringLiteral(RECORDING_PROBE), {path, "1", "0"});
    QVERIFY(panel.waitForFinished(10000));
    const QString said = QString::fromLocal8Bit(panel.readAllStandardOutput());
    QVERIFY2(said.contains(QStringLiteral("schon von einer anderen Aufzeichnung")),
             qPrintable(said));
    QVERIFY(first.append(sessionTick(3)));
    QCOMPARE(contents(path), historycsv::fileStart() + rows(0, 4));
}

void TestRecording::endingNeverWaitsForAStalledDisk() {
    StalledDisk disk;
    QVERIFY(disk.ready());
    BackgroundRecording rec;
    rec.start(disk.path(), 0);
    const int queued = fillUntilStalled([&](const HistoryTick &t) { rec.append(t); }, disk, 0);
    QVERIFY2(disk.full(), "the writer never waited");
    {
        const Watchdog bound("BackgroundRecording::stop() waits for a stalled disk", 10s);
        rec.stop();
    }
    QVERIFY(!rec.active());
    // A new recording onto another disk goes on meanwhile.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("b.csv"));
    rec.start(other, 0);
    for (int i = 0; i < 3; ++i)
        rec.append(sessionTick(i));
    std::vector<BackgroundRecording::Unwritten> left;
    {
        const Watchdog bound("BackgroundRecording::finish() waits beyond its bound", 10s);
        left = rec.finish(300ms);
    }
    QCOMPARE(contents(other), historycsv::fileStart() + rows(0, 3));
    // Only the stalled one is left, and it knows how much.
    QCOMPARE(left.size(), std::size_t(1));
    QCOMPARE(left[0].path, disk.path());
    QVERIFY2(left[0].rows > 0, "nothing said to be waiting");
    // When the disk answers, every row queued before the end is written, and the file closed.
    QCOMPARE(disk.drain(), historycsv::fileStart() + rows(0, queued));
    QVERIFY(rec.finish(5s).empty());
}

// A file that does not open (a FIFO nobody reads, as a share that hangs) or takes nothing (a
// full pipe): the start returns at once, ticks go on and wait in the queue, the badge says
// that the disk is waited for, and the close is bounded. Every row arrives once the disk
// answers.
void TestRecording::startNeverWaitsForTheFile_data() {
    QTest::addColumn<bool>("full"); // a reader that reads nothing, else none at all
    QTest::newRow("a FIFO without a reader") << false;
    QTest::newRow("a FIFO with a full pipe") << true;
}

void TestRecording::startNeverWaitsForTheFile() {
    QFETCH(bool, full);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verlauf.csv"));
    const QByteArray fifo = QFile::encodeName(path);
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    int reader = -1;
    QByteArray before; // what fills the pipe
    if (full) {
        reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
        const int filler = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        QVERIFY(reader >= 0 && filler >= 0);
        const QByteArray block(4096, 'x');
        while (::write(filler, block.constData(), std::size_t(block.size())) > 0)
            before += block;
        ::close(filler);
    }
    QWidget panel;
    HistoryController history(&panel);
    history.openHistory();
    auto *badge = history.window()->findChild<RecordingBadge *>(QStringLiteral("recordingBadge"));
    QVERIFY(badge);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { history.recordTick(sessionTick(ticks++)); });
    {
        const Watchdog bound("startRecording() waits for its file", 10s);
        QVERIFY(history.startRecording(path));
    }
    ticker.start(50ms);
    QVERIFY2(
        QTest::qWaitFor(
            [&] { return badge->text().contains(QStringLiteral("wartet auf den Datenträger…")); },
            10000),
        qPrintable(badge->text()));
    QVERIFY2(ticks >= 20, qPrintable(QStringLiteral("%1 ticks while the file waited").arg(ticks)));
    QVERIFY(history.recording());
    ticker.stop();
    QString said;
    {
        const Watchdog bound("closing waits for a file that does not open", 20s);
        StderrCapture err;
        history.shutDown();
        said = QString::fromLocal8Bit(err.finish());
    }
    QVERIFY2(said.contains(QStringLiteral("tiny13-panel: %1 Zeilen der Aufzeichnung in „%2“ "
                                          "ließen sich nicht mehr schreiben")
                               .arg(ticks)
                               .arg(path)),
             qPrintable(said));
    // The disk answers: the rows left behind are written all the same.
    if (!full)
        reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QByteArray got;
    char buffer[65536];
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (;;) {
                const ssize_t n = ::read(reader, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, n);
                else
                    return n == 0 && !got.isEmpty(); // the end, once the writer has closed
            }
        },
        20000));
    ::close(reader);
    // Seconds from the start, on the session's clock: the first tick's tell the start.
    const QByteArray first = got.mid(before.size() + historycsv::fileStart().size());
    const double seconds = first.split(';').value(1).replace('"', "").replace(',', '.').toDouble();
    const auto origin = std::int64_t(std::llround(-seconds * 1000));
    QCOMPARE(got, before + historycsv::fileStart() + rows(0, ticks, origin));
}

// The disk goes while rows wait for it: the message counts those that are not in the file.
void TestRecording::failedWriterCountsTheRowsLeft() {
    StalledDisk disk;
    QVERIFY(disk.ready());
    BackgroundRecording rec;
    QStringList reasons;
    QObject::connect(&rec, &BackgroundRecording::failed, [&](const QString &r) { reasons << r; });
    rec.start(disk.path(), 0);
    QVERIFY(QTest::qWaitFor([&] { return rec.opened(); }, 5000));
    const int appended = fillUntilStalled([&](const HistoryTick &t) { rec.append(t); }, disk, 0);
    QVERIFY(disk.full());
    disk.vanish();
    QVERIFY(QTest::qWaitFor([&] { return !reasons.isEmpty(); }, 5000));
    const QString reason = reasons.first();
    const QString counted =
        reason.section(QStringLiteral(" Zeilen, die noch"), 0, 0).section(' ', -1);
    const int left = int(appended - rec.rowsWritten());
    QVERIFY2(left > 0, qPrintable(QString::number(left)));
    QVERIFY2(counted == QString::number(left) &&
                 reason.contains(QStringLiteral("fehlen deshalb in der Datei")),
             qPrintable(QStringLiteral("%1 rows left, said: %2").arg(left).arg(reason)));
}

void TestRecording::fullQueueEndsIt() {
    StalledDisk disk;
    QVERIFY(disk.ready());
    constexpr std::size_t kLimit = 16;
    BackgroundRecording rec(nullptr, kLimit);
    QStringList reasons;
    QObject::connect(&rec, &BackgroundRecording::failed, [&](const QString &r) { reasons << r; });
    rec.start(disk.path(), 0);
    QVERIFY(QTest::qWaitFor([&] { return rec.opened(); }, 5000));
    int appended = 0;
    while (reasons.isEmpty() && appended < 20000) {
        rec.append(sessionTick(appended++));
        if (appended % 100 == 0)
            QTest::qWait(5); // the writer takes what the pipe holds, then waits
    }
    QCOMPARE(reasons.size(), 1);
    QVERIFY2(reasons[0].contains(QStringLiteral("nimmt keine Zeilen mehr an")) &&
                 reasons[0].contains(QString::number(kLimit)),
             qPrintable(reasons[0]));
    QVERIFY(!rec.active());
    rec.append(sessionTick(appended)); // ended: nothing more is queued
    // The rows taken before the overflow, and not the one refused.
    QCOMPARE(disk.drain(), historycsv::fileStart() + rows(0, appended - 1));
    QCOMPARE(reasons.size(), 1);
}

// The panel closes while its recording waits for the disk: it ends all the same, and says
// what it could not write.
void TestRecording::closingLeavesAStalledDiskBehind() {
    StalledDisk disk;
    QVERIFY(disk.ready());
    QWidget panel;
    HistoryController history(&panel);
    QVERIFY(history.startRecording(disk.path()));
    const int i = fillUntilStalled([&](const HistoryTick &t) { history.recordTick(t); }, disk, 0);
    QVERIFY(disk.full());
    QString said;
    {
        const Watchdog bound("closing the panel waits for a stalled disk", 20s);
        StderrCapture err;
        history.shutDown();
        said = QString::fromLocal8Bit(err.finish());
    }
    QVERIFY(!history.recording());
    QVERIFY2(said.contains(QStringLiteral("Zeilen der Aufzeichnung in „%1“ ließen sich nicht "
                                          "mehr schreiben")
                               .arg(disk.path())),
             qPrintable(said));
    const int unwritten =
        said.section(QStringLiteral("tiny13-panel: "), 1).section(' ', 0, 0).toInt();
    QVERIFY2(unwritten > 0 && unwritten < i, qPrintable(said));
    disk.drain();
}

// Ended while its disk waits: the badge says so, and counts the rows queued before the end as
// they reach the disk.
void TestRecording::theEndedBadgeCountsTheLastRows() {
    StalledFolder folder;
    const QString path = folder.filePath(QStringLiteral("langsam.csv"));
    QWidget panel;
    HistoryController history(&panel);
    history.openHistory();
    auto *ended = history.window()->findChild<EndedRecording *>(QStringLiteral("endedRecording"));
    QVERIFY(ended);
    QVERIFY(history.startRecording(path));
    for (int i = 0; i < 5; ++i)
        history.recordTick(sessionTick(i));
    QVERIFY(QTest::qWaitFor([&] { return folder.waiting(); }, 5000));
    history.stopRecording();
    const QString said = QStringLiteral("Aufzeichnung beendet: langsam.csv, %1 Zeilen, in %2");
    const QString where = QDir::toNativeSeparators(folder.path());
    QCOMPARE(ended->text(), said.arg(0).arg(where));
    folder.answer();
    QVERIFY2(QTest::qWaitFor([&] { return ended->text() == said.arg(5).arg(where); }, 5000),
             qPrintable(ended->text()));
    QCOMPARE(contents(path).count("\r\n"), 6); // the column names and the five rows
    history.shutDown();
}

void TestRecording::savingOntoTheRecordingIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    const QString link = dir.filePath(QStringLiteral("verknüpfung.csv"));
    QWidget panel;
    HistoryController history(&panel);
    for (int i = 0; i < 3; ++i)
        history.recordTick(sessionTick(i));
    QVERIFY(history.startRecording(path));
    history.recordTick(sessionTick(3));
    // Open, with a row in it: the recording knows its file now.
    QVERIFY(QTest::qWaitFor([&] { return contents(path) == historycsv::fileStart() + rows(3, 4); },
                            5000));
    QVERIFY(QFile::link(path, link));
    history.openHistory();
    for (const QString &target : {path, link}) {
        QString error;
        QVERIFY2(!history.window()->saveData(target, &error),
                 qPrintable("saved over the running recording as " + target));
        QVERIFY2(error.contains(QStringLiteral("Aufzeichnung")), qPrintable(error));
    }
    // The recording goes on in its file.
    history.recordTick(sessionTick(4));
    QVERIFY(history.recording());
    QVERIFY(QTest::qWaitFor(
        [&] { return contents(path).size() > historycsv::fileStart().size() + rows(3, 4).size(); },
        5000));
    history.shutDown();
    QCOMPARE(contents(path), historycsv::fileStart() + rows(3, 5));
    // Any other name is saved.
    QString error;
    HistoryWindow window(history.store());
    QVERIFY2(window.saveData(dir.filePath(QStringLiteral("b.csv")), &error), qPrintable(error));
}

// The window thread stays free while a large session is saved, even as ticks keep coming.
void TestRecording::savingRunsBesideTheTicks() {
    constexpr int kTicks = 300'000; // between three and four days
    HistoryStore store;
    for (int i = 0; i < kTicks; ++i)
        store.append(sessionTick(i));
    HistoryWindow window(store);
    int ticksDuringSave = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        store.append(sessionTick(int(store.size()))); // the vector grows and moves meanwhile
        ++ticksDuringSave;
    });
    ticker.start(1ms);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verlauf.csv"));
    QString error;
    QVERIFY2(window.saveData(path, &error), qPrintable(error));
    ticker.stop();
    QVERIFY2(ticksDuringSave > 0, "no tick ran while the session was saved");
    // The ticks held when the save began, each row as the recording writes it.
    QByteArray want = historycsv::fileStart();
    for (int i = 0; i < kTicks; ++i)
        want += historycsv::row(sessionTick(i), 0);
    QCOMPARE(contents(path).size(), want.size());
    QVERIFY(contents(path) == want);
}

void TestRecording::cancelledSaveLeavesNoFile_data() {
    QTest::addColumn<bool>("before"); // a file of that name was there before
    QTest::newRow("a new name") << false;
    QTest::newRow("over an older file") << true;
}

void TestRecording::cancelledSaveLeavesNoFile() {
    QFETCH(bool, before);
    HistoryStore store;
    for (int i = 0; i < 300'000; ++i)
        store.append(sessionTick(i));
    HistoryWindow window(store);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verlauf.csv"));
    if (before) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt\r\n");
    }
    // "Abbrechen" once the first rows are written.
    bool cancelled = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("savingData"));
        if (!progress || progress->value() <= 0 || cancelled)
            return;
        for (QPushButton *b : progress->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Abbrechen")) {
                b->click();
                cancelled = true;
            }
    });
    user.start(1ms);
    QString error = QStringLiteral("unset");
    QVERIFY2(!window.saveData(path, &error), "the save ran to its end");
    QVERIFY(cancelled);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // No file and, once the worker has dropped it a moment later, no temporary one; or the old
    // one as it was.
    QStringList left;
    const QStringList want = before ? QStringList{QStringLiteral("verlauf.csv")} : QStringList();
    QTest::qWaitFor(
        [&] {
            left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            return left == want;
        },
        5000);
    if (before) {
        QCOMPARE(left, QStringList{QStringLiteral("verlauf.csv")});
        QCOMPARE(contents(path), QByteArray("alt\r\n"));
    } else {
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    }
}

// A name that leads to no regular file is refused at once, without opening it (a FIFO's open
// would wait for a reader), and it stays what it was. (A device: /dev/null, or as root a node of
// its own, so the system's is never at stake.)
void TestRecording::savingOntoWhatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("picture"); // "Bild speichern…", else "Daten speichern…"
    for (const bool picture : {false, true}) {
        const char *what = picture ? "the picture" : "the data";
        QTest::addRow("%s onto a FIFO", what) << "fifo"
                                              << "benannte Pipe" << picture;
        QTest::addRow("%s onto a device", what) << "device"
                                                << "ein Gerät" << picture;
        QTest::addRow("%s onto a folder", what) << "folder"
                                                << "ein Ordner" << picture;
    }
}

void TestRecording::savingOntoWhatIsNoFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, picture);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("verlauf.csv"));
    const QByteArray name = QFile::encodeName(path);
    mode_t type = S_IFDIR;
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        type = S_IFIFO;
    } else if (kind == "device") {
        type = S_IFCHR;
        if (::geteuid() == 0)
            QCOMPARE(::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        else
            path = QStringLiteral("/dev/null");
    } else {
        QVERIFY(QDir().mkdir(path));
    }
    HistoryStore store;
    for (int i = 0; i < 100; ++i)
        store.append(sessionTick(i));
    HistoryWindow window(store);
    QString error;
    {
        const Watchdog bound("a save waits for what is no file", 10s);
        QVERIFY2(!(picture ? window.saveImage(path, &error) : window.saveData(path, &error)),
                 "saved onto what is no regular file");
    }
    QVERIFY2(error.contains(reason) && error.contains(QStringLiteral("anderen Namen")),
             qPrintable(error));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & S_IFMT, type);
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             kind == "device" && path.startsWith("/dev/") ? QStringList()
                                                          : QStringList{"verlauf.csv"});
}

// "Abbrechen" while the new file's flush waits for a stalled disk: the save returns at once, the
// older file stays as it was, and the temporary file goes once the disk answers.
void TestRecording::cancellingASaveOnAStalledDisk_data() {
    QTest::addColumn<bool>("picture");
    QTest::newRow("Daten speichern…") << false;
    QTest::newRow("Bild speichern…") << true;
}

void TestRecording::cancellingASaveOnAStalledDisk() {
    QFETCH(bool, picture);
    StalledFolder disk;
    const QString path = disk.filePath(QStringLiteral("verlauf.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt\r\n");
    }
    HistoryStore store;
    for (int i = 0; i < 1000; ++i)
        store.append(sessionTick(i));
    HistoryWindow window(store);
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *progress = window.findChild<QProgressDialog *>(QStringLiteral("savingData"));
        if (!progress || !disk.waiting())
            return;
        user.stop();
        for (QPushButton *b : progress->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Abbrechen"))
                b->click();
    });
    user.start(1ms);
    QString error = QStringLiteral("unset");
    bool saved = true;
    {
        const Watchdog bound("\"Abbrechen\" waits for a stalled disk", 10s);
        saved = picture ? window.saveImage(path, &error) : window.saveData(path, &error);
    }
    QVERIFY2(!saved && error.isEmpty(), qPrintable(error));
    QVERIFY(disk.waiting());
    QCOMPARE(contents(path), QByteArray("alt\r\n"));
    // The half-written file waits with its disk, and goes when it answers.
    QCOMPARE(disk.files().size(), 2);
    disk.answer();
    QVERIFY2(QTest::qWaitFor([&] { return disk.files() == QStringList{"verlauf.csv"}; }, 5000),
             qPrintable(disk.files().join(' ')));
    QCOMPARE(contents(path), QByteArray("alt\r\n"));
}

// The panel closes while a save waits for its disk: the close is bounded, and standard error
// says what was not saved and which half-written file is left.
void TestRecording::closingWhileASaveWaitsForTheDisk() {
    const Watchdog whole("a save keeps the panel from closing", 30s);
    StalledFolder disk;
    const QString path = disk.filePath(QStringLiteral("verlauf.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt\r\n");
    }
    QWidget panel;
    HistoryController history(&panel);
    for (int i = 0; i < 1000; ++i)
        history.recordTick(sessionTick(i));
    history.openHistory();
    QString said;
    QElapsedTimer closing;
    qint64 closedAfter = -1;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!disk.waiting())
            return;
        user.stop();
        StderrCapture err;
        closing.start();
        history.shutDown();
        closedAfter = closing.elapsed();
        said = QString::fromLocal8Bit(err.finish());
    });
    user.start(1ms);
    QString error = QStringLiteral("unset");
    QVERIFY(!history.window()->saveData(path, &error));
    QVERIFY2(closedAfter >= 0 && closedAfter < 10'000, qPrintable(QString::number(closedAfter)));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList files = disk.files();
    QCOMPARE(files.size(), 2);
    const QString temporary = disk.filePath(files[0] == "verlauf.csv" ? files[1] : files[0]);
    QVERIFY2(said.contains(QStringLiteral("Die Daten ließen sich nicht mehr in „%1“ speichern: "
                                          "der Datenträger antwortet nicht")
                               .arg(path)) &&
                 said.contains(temporary),
             qPrintable(said));
    QCOMPARE(contents(path), QByteArray("alt\r\n"));
    disk.answer();
    QVERIFY(QTest::qWaitFor([&] { return disk.files() == QStringList{"verlauf.csv"}; }, 5000));
}

QTEST_MAIN(TestRecording)
#include "test_recording.moc"
