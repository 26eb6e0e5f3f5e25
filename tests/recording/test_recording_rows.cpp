// SPDX-License-Identifier: MIT
// The CSV rows of the table's ticks, and a recording writing them: each row through to the disk,
// a second writer refused, a vanished folder, a disk that stalls, a start that fails.
#include "backgroundrecording.h"
#include "historycsv.h"
#include "historystore.h"
#include "historytable.h"
#include "recording.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace historytable;

namespace {

// A folder that can vanish under a recording, as a USB stick pulled out does, in a temporary
// folder of its own.
struct Stick {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("stick"));
    bool made = QDir().mkdir(folder);
};

} // namespace

class TestRecordingRows : public QObject {
    Q_OBJECT
private slots:
    void init() { fake::reset(); }
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
    }

    void csvRows_data();
    void csvRows();
    void recordingWritesEachRowThrough();
    void recordingIntoVanishedFolderStops();
    void secondRecordingIntoOneFileIsRefused();
    void backgroundRecordingNeverWaitsForTheDisk();
    void backgroundRecordingReportsAFailureOnce();
    void recordingThatCannotStart_data();
    void recordingThatCannotStart();
};

void TestRecordingRows::csvRows_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("German") << QStringLiteral("de_DE");
}

void TestRecordingRows::csvRows() {
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    setCLocale(locale);
    const HistoryStore store = runTable();

    QCOMPARE(historycsv::fileStart(),
             QByteArray("\xEF\xBB\xBF"
                        "Datum und Uhrzeit;Sekunden;ADC2 Z\xC3\xA4hlwert;ADC2 (V);ADC3 "
                        "Z\xC3\xA4hlwert;Empfindlichkeit;ADC3 angezeigt (V);Frequenz "
                        "(kHz);PWM;Antwort\r\n"));
    const QList<QByteArray> want{
        "\"22.12.2026 10:00:00,000\";\"0,000\";1023;\"5,00\";512;1;\"2,50\";1234;;ja\r\n",
        "\"22.12.2026 10:00:01,100\";\"1,100\";;;;1;;;;nein\r\n",
        "\"22.12.2026 10:00:02,200\";\"2,200\";0;\"0,00\";1000;2;\"9,78\";258;17;ja\r\n",
        "\"22.12.2026 10:00:03,300\";\"3,300\";512;\"2,50\";;2;;;17;teilweise\r\n",
        "\"22.12.2026 10:00:04,400\";\"4,400\";100;\"0,49\";1023;2;\"10,00\";65535;200;ja\r\n",
    };
    QCOMPARE(store.size(), std::size_t(want.size()));
    for (qsizetype i = 0; i < want.size(); ++i)
        QCOMPARE(historycsv::row(store.ticks()[std::size_t(i)], 5000, QTimeZone::utc()), want[i]);
    // Seconds count from the origin given, the clock is the zone's.
    QCOMPARE(historycsv::row(store.ticks()[0], 6100, QTimeZone(3600)).left(34),
             QByteArray("\"22.12.2026 11:00:00,000\";\"-1,100\""));
}

void TestRecordingRows::recordingWritesEachRowThrough() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aufzeichnung.csv"));
    const HistoryStore store = runTable();
    Recording rec;
    QVERIFY(rec.start(path, 5000));
    QVERIFY(rec.active());
    QByteArray want = historycsv::fileStart();
    for (const HistoryTick &t : store.ticks()) {
        QVERIFY(rec.append(t));
        want += historycsv::row(t, 5000);
        // On the disk while the recording still runs.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), want);
    }
    rec.stop();
    QVERIFY(!rec.active());
    QVERIFY(!rec.append(store.ticks()[0]));
}

// Two recordings given one file name: the second is refused (a lock on Linux, the share mode
// on Windows) before it empties the file, and the first's rows stay whole.
void TestRecordingRows::secondRecordingIntoOneFileIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    const HistoryStore store = runTable();
    Recording first;
    QVERIFY(first.start(path, 0));
    QVERIFY(first.append(store.ticks()[0]));
    Recording second;
    QVERIFY2(!second.start(path, 0), "a second recording into the same file started");
    QVERIFY2(second.error().contains(QStringLiteral("schon von einer anderen Aufzeichnung")),
             qPrintable(second.error()));
    QVERIFY(first.append(store.ticks()[1]));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), historycsv::fileStart() + historycsv::row(store.ticks()[0], 0) +
                                 historycsv::row(store.ticks()[1], 0));
    file.close();
    // Once the first has ended, the file is free.
    first.stop();
    QVERIFY2(second.start(path, 0), qPrintable(second.error()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), historycsv::fileStart());
}

void TestRecordingRows::recordingIntoVanishedFolderStops() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps an open file and its folder from being deleted");
#endif
    const Stick stick;
    QVERIFY(stick.made);
    const QString &folder = stick.folder;
    const QString path = folder + QStringLiteral("/a.csv");
    const HistoryStore store = runTable();
    Recording rec;
    QVERIFY(rec.start(path, 0));
    QVERIFY(rec.append(store.ticks()[0]));
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!rec.append(store.ticks()[1]));
    QVERIFY(!rec.active());
    QVERIFY2(rec.error().contains(QStringLiteral("nicht mehr da")), qPrintable(rec.error()));
    QVERIFY(!QFile::exists(path)); // nothing wrote it anew
}

void TestRecordingRows::backgroundRecordingNeverWaitsForTheDisk() {
#ifdef Q_OS_WIN
    QSKIP("a named pipe is a POSIX thing");
#else
    // A pipe whose reader does not read stands for a disk that stalls: once its buffer is full
    // every write waits. The appends must not.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("stalled")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    BackgroundRecording rec;
    rec.start(QFile::decodeName(fifo), 0);
    const HistoryStore store = runTable();
    QByteArray want = historycsv::fileStart();
    for (int i = 0; i < 4000; ++i) { // about 300 KB, several times the pipe's buffer
        const HistoryTick &t = store.ticks()[std::size_t(i) % store.size()];
        rec.append(t);
        want += historycsv::row(t, 0);
    }
    // Here only because no append waited; now let the "disk" go on.
    QByteArray got;
    char buffer[65536];
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
                got.append(buffer, n);
            return got.size() >= want.size();
        },
        20000));
    rec.stop();
    ::close(reader);
    QCOMPARE(got, want);
#endif
}

void TestRecordingRows::backgroundRecordingReportsAFailureOnce() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps an open file and its folder from being deleted");
#endif
    const Stick stick;
    QVERIFY(stick.made);
    const QString &folder = stick.folder;
    BackgroundRecording rec;
    QStringList reasons;
    QObject::connect(&rec, &BackgroundRecording::failed, [&](const QString &r) { reasons << r; });
    rec.start(folder + QStringLiteral("/a.csv"), 0);
    const HistoryStore store = runTable();
    rec.append(store.ticks()[0]);
    QVERIFY(rec.finish(std::chrono::seconds(5)).empty()); // the row is written
    rec.start(folder + QStringLiteral("/b.csv"), 0);
    QVERIFY(QTest::qWaitFor([&] { return rec.opened(); }, 5000));
    QVERIFY(QDir(folder).removeRecursively());
    for (const HistoryTick &t : store.ticks())
        rec.append(t);
    QVERIFY(QTest::qWaitFor([&] { return !reasons.isEmpty(); }, 5000));
    QTest::qWait(100);
    QCOMPARE(reasons.size(), 1);
    QVERIFY(reasons[0].contains(QStringLiteral("nicht mehr da")));
    QVERIFY(!rec.active());
    // A new start after it works.
    QVERIFY(QDir().mkdir(folder));
    rec.start(folder + QStringLiteral("/c.csv"), 0);
    rec.append(store.ticks()[0]);
    QVERIFY(rec.finish(std::chrono::seconds(5)).empty());
    QFile file(folder + QStringLiteral("/c.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), historycsv::fileStart() + historycsv::row(store.ticks()[0], 0));
    QCOMPARE(reasons.size(), 1);
}

// A recording that cannot begin says why in the user's words and writes nothing.
void TestRecordingRows::recordingThatCannotStart_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the start of the message
    QTest::newRow("full disk") << "full"
                               << "Der Datenträger ist voll";
    QTest::newRow("missing folder") << "missing"
                                    << "Die Datei lässt sich nicht anlegen";
    QTest::newRow("no permission") << "forbidden"
                                   << "Keine Berechtigung";
}

void TestRecordingRows::recordingThatCannotStart() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("a.csv"));
    if (kind == "full") {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        path = QStringLiteral("/dev/full");
    } else if (kind == "missing") {
        path = dir.filePath(QStringLiteral("nicht-da/a.csv"));
    } else {
#ifdef Q_OS_WIN
        QSKIP("a folder's permissions are not Unix ones here");
#else
        if (::geteuid() == 0) // root writes into any folder; the test command runs this as a user
            QSKIP("not checked as root");
#endif
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    });
    Recording rec;
    QVERIFY(!rec.start(path, 0));
    QVERIFY(!rec.active());
    QVERIFY2(rec.error().startsWith(reason), qPrintable(rec.error()));
}

QTEST_GUILESS_MAIN(TestRecordingRows)
#include "test_recording_rows.moc"
