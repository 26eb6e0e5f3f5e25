// SPDX-License-Identifier: MIT
// A recording's file read back: every kind of tick the panel writes comes back as it was, with
// its notes, also from a file made before there were notes; a file cut off by a crash or a full
// disk opens with its whole rows, and a file that is not a recording is refused with the line
// that does not fit.
#include "historycsv.h"
#include "historysaving.h"
#include "historystore.h"
#include "recording.h"
#include "recordingreader.h"
#include "rownotes.h"
#include "tickdescription.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace {

constexpr std::int64_t kOriginMs = 70'000; // the session's clock when the recording began

// Ticks of every kind: each combination of replies, sensitivities 1 to 50, no PWM sent yet and
// the ends of its range, the readings' extremes, a day's change at midnight.
HistoryStore everyKindOfTick() {
    HistoryStore store;
    const std::int64_t wall0 =
        QDateTime(QDate(2026, 12, 22), QTime(23, 59, 58, 900)).toMSecsSinceEpoch();
    const std::uint16_t readings[] = {0, 1, 511, 1023, 65535};
    for (int i = 0; i < 40; ++i) {
        HistoryTick t;
        t.sessionMs = kOriginMs + 1100 * i + (i % 3); // the timer's jitter
        t.wallMs = wall0 + 1100 * i + (i % 7);
        t.arrived = std::uint8_t(i % 8);
        t.adc2 = (t.arrived & HistoryTick::kAdc2) ? readings[i % 5] : 0;
        t.adc3 = (t.arrived & HistoryTick::kAdc3) ? readings[(i + 2) % 5] : 0;
        t.freq = (t.arrived & HistoryTick::kFreq) ? readings[(i + 4) % 5] : 0;
        t.sensitivity = std::uint8_t(i < 10 ? 1 : i < 20 ? 7 : 50);
        t.pwm = std::uint8_t(i < 5 ? 0 : i < 30 ? 1 + i : 248);
        store.append(t);
    }
    // Notes on a tick, between two, two within one tick, texts a CSV quotes and one that would
    // be a formula.
    const auto at = [&store](std::size_t tick, std::int64_t after) {
        return store.ticks()[tick].sessionMs + after;
    };
    store.addNote({at(5, 0), QStringLiteral("Heizung an")});
    store.addNote({at(12, 300), QStringLiteral("Fenster zu; \"Tür\" auf, 5 °C")});
    store.addNote({at(25, 100), QStringLiteral("-5 °C")});
    store.addNote({at(25, 200), QStringLiteral("im selben Takt")});
    store.addNote({at(33, 0), QStringLiteral("'=A1 🔥")});
    return store;
}

// The notes as a file gives them back: each at the time of the row it went into, the seconds
// counted from the recording's start.
QStringList notesInRows(const HistoryStore &store) {
    QStringList notes;
    RowNotes rows(store.notes().all());
    for (const HistoryTick &t : store.ticks())
        if (const QString text = rows.take(t.sessionMs); !text.isEmpty())
            notes << QStringLiteral("%1 %2").arg(t.sessionMs - kOriginMs).arg(text);
    return notes;
}

QStringList notesOf(const HistoryStore &store) {
    QStringList notes;
    for (const Note &n : store.notes().all())
        notes << QStringLiteral("%1 %2").arg(n.sessionMs).arg(n.text);
    return notes;
}

// Writes `store` as a recording does, through the panel's own writer, each note in its row as
// the recording's writer puts it there.
QByteArray recorded(const QString &path, const HistoryStore &store) {
    Recording rec;
    if (!rec.start(path, kOriginMs))
        qFatal("no recording: %s", qPrintable(rec.error()));
    RowNotes notes(store.notes().all());
    for (const HistoryTick &t : store.ticks())
        if (!rec.append(t, notes.take(t.sessionMs)))
            qFatal("no row: %s", qPrintable(rec.error()));
    rec.stop();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the recording cannot be read");
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The first `count` ticks of `read` are those of `want`, their seconds counted from the
// recording's start.
void compareTicks(const HistoryStore &read, const HistoryStore &want, std::size_t count) {
    QCOMPARE(read.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        HistoryTick w = want.ticks()[i];
        w.sessionMs -= kOriginMs;
        QCOMPARE(describe(read.ticks()[i]), describe(w));
    }
}

} // namespace

class TestRecordingReader : public QObject {
    Q_OBJECT
private slots:
    void everyTickComesBack();
    void aFileFromBeforeTheNotes();
    void savedNotesComeBack();
    void aFileCutOffKeepsItsWholeRows();
    void zerosAfterAPowerCut_data();
    void zerosAfterAPowerCut();
    void noRowsYet_data();
    void noRowsYet();
    void notARecording_data();
    void notARecording();
    void notAFile_data();
    void notAFile();
    void aFileThatGrowsIsReadToItsSizeWhenOpened();
    void aCancelledReadStops();
    void textFromTheFileIsQuoted_data();
    void textFromTheFileIsQuoted();
};

void TestRecordingReader::everyTickComesBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tiny13.csv"));
    const HistoryStore want = everyKindOfTick();
    const QByteArray bytes = recorded(path, want);
    const RecordingFile read = readRecordingFile(path);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QVERIFY(!read.cutShort);
    compareTicks(read.store, want, want.size());
    QCOMPARE(notesOf(read.store), notesInRows(want));
    QCOMPARE(read.store.notes().size(), want.notes().size());
    // Read, never written.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    // A file saved from the history window, and one whose line ends lost their CR (a copy
    // through a tool that changes them), read the same.
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n");
    writeFile(path, lf);
    const RecordingFile fromLf = readRecordingFile(path);
    QVERIFY2(fromLf.error.isEmpty(), qPrintable(fromLf.error));
    compareTicks(fromLf.store, want, want.size());
    QCOMPARE(notesOf(fromLf.store), notesInRows(want));
}

// A file written before the notes, without their column: read as it always was.
void TestRecordingReader::aFileFromBeforeTheNotes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alt.csv"));
    HistoryStore want = everyKindOfTick();
    want = [&want] {
        HistoryStore plain;
        for (const HistoryTick &t : want.ticks())
            plain.append(t);
        return plain;
    }();
    QByteArray bytes = recorded(path, want);
    QVERIFY(bytes.startsWith(historycsv::fileStart()));
    QVERIFY(bytes.count(";\r\n") == qsizetype(want.size()) &&
            bytes.count("\r\n") == qsizetype(want.size() + 1));
    bytes.replace(";Notiz\r\n", "\r\n");
    bytes.replace(";\r\n", "\r\n");
    writeFile(path, bytes);
    const RecordingFile read = readRecordingFile(path);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QVERIFY(!read.cutShort);
    compareTicks(read.store, want, want.size());
    QVERIFY(read.store.notes().empty());
    // Cut off in its last row, as a crash leaves it.
    writeFile(path, bytes.chopped(9));
    const RecordingFile cut = readRecordingFile(path);
    QVERIFY2(cut.error.isEmpty(), qPrintable(cut.error));
    QVERIFY(cut.cutShort);
    compareTicks(cut.store, want, want.size() - 1);
    // Its rows are rows without a note's field: one with it does not fit there.
    const qsizetype second = bytes.indexOf("\r\n", bytes.indexOf("\r\n") + 2);
    writeFile(path, QByteArray(bytes).insert(second, ";"));
    const RecordingFile more = readRecordingFile(path);
    QVERIFY2(more.error.contains(QStringLiteral("Zeile 2 passt nicht (11 Felder statt 10)")),
             qPrintable(more.error));
}

// "Daten speichern…" puts the notes where a recording would, and one set after the last tick
// into the last row.
void TestRecordingReader::savedNotesComeBack() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gespeichert.csv"));
    HistoryStore store = everyKindOfTick();
    store.addNote({store.ticks().back().sessionMs + 400, QStringLiteral("gleich gespeichert")});
    HistorySaving saving(store, path);
    bool saved = false;
    QString error = QStringLiteral("no answer");
    QObject::connect(&saving, &HistorySaving::finished, [&](bool ok, const QString &why) {
        saved = ok;
        error = why;
    });
    saving.start();
    QVERIFY(
        QTest::qWaitFor([&] { return saved || error.isEmpty() || error != "no answer"; }, 10000));
    QVERIFY2(saved, qPrintable(error));
    const RecordingFile read = readRecordingFile(path);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QStringList want = notesInRows(everyKindOfTick());
    const std::int64_t first = store.ticks().front().sessionMs;
    for (QString &n : want) { // a save's seconds count from its first tick
        const qsizetype blank = n.indexOf(QLatin1Char(' '));
        n = QString::number(n.left(blank).toLongLong() + kOriginMs - first) + n.mid(blank);
    }
    want << QStringLiteral("%1 gleich gespeichert").arg(store.ticks().back().sessionMs - first);
    QCOMPARE(notesOf(read.store), want);
}

void TestRecordingReader::aFileCutOffKeepsItsWholeRows() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tiny13.csv"));
    const HistoryStore want = everyKindOfTick();
    const QByteArray whole = recorded(path, want);
    const qsizetype lastRow = whole.lastIndexOf("\r\n", whole.size() - 3) + 2;
    // Cut at every byte of the last row: it is there when only its line end is missing, and
    // left out, with the file said to be cut short, when any of its fields is.
    for (qsizetype end = lastRow; end <= whole.size(); ++end) {
        writeFile(path, whole.left(end));
        const RecordingFile read = readRecordingFile(path);
        const bool rowWhole = end >= whole.size() - 2;
        const QString at = QStringLiteral("cut after %1 of %2 bytes").arg(end).arg(whole.size());
        QVERIFY2(read.error.isEmpty(), qPrintable(at + QLatin1Char(' ') + read.error));
        QVERIFY2(read.cutShort == (!rowWhole && end > lastRow), qPrintable(at));
        compareTicks(read.store, want, want.size() - (rowWhole ? 0 : 1));
    }
}

void TestRecordingReader::zerosAfterAPowerCut_data() {
    QTest::addColumn<int>("rowBytes"); // of the last row, before the zeros
    QTest::addColumn<int>("zeros");
    QTest::newRow("a few, after a whole row") << 0 << 37;
    QTest::newRow("a few, in a row") << 20 << 100;
    QTest::newRow("a block, after a whole row") << 0 << 8192;
    QTest::newRow("two blocks, in a row") << 45 << 100'000;
}

void TestRecordingReader::zerosAfterAPowerCut() {
    QFETCH(int, rowBytes);
    QFETCH(int, zeros);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tiny13.csv"));
    const HistoryStore want = everyKindOfTick();
    const QByteArray whole = recorded(path, want);
    const qsizetype lastRow = whole.lastIndexOf("\r\n", whole.size() - 3) + 2;
    writeFile(path, whole.left(lastRow + rowBytes) + QByteArray(zeros, '\0'));
    const RecordingFile read = readRecordingFile(path);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QVERIFY(read.cutShort);
    compareTicks(read.store, want, want.size() - 1);
}

void TestRecordingReader::noRowsYet_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("column names only") << historycsv::fileStart();
    QTest::newRow("cut in the column names") << historycsv::fileStart().left(40);
}

void TestRecordingReader::noRowsYet() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("leer.csv"));
    writeFile(path, bytes);
    const RecordingFile read = readRecordingFile(path);
    QVERIFY(read.store.empty());
    QVERIFY2(read.error.contains(QStringLiteral("enthält keine Messwerte")),
             qPrintable(read.error));
    QVERIFY2(read.error.contains(QStringLiteral("leer.csv")), qPrintable(read.error));
}

void TestRecordingReader::notARecording_data() {
    QTest::addColumn<QByteArray>("from"); // replaced in the file written, once
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("saying");
    const QByteArray start = historycsv::fileStart();
    QTest::newRow("another program's CSV")
        << start << QByteArray("time,adc2,adc3\r\n") << 1 << QStringLiteral("Spaltennamen");
    QTest::newRow("a column renamed") << QByteArray("Empfindlichkeit;") << QByteArray("Faktor;")
                                      << 1 << QStringLiteral("Spaltennamen");
    QTest::newRow("a voltage that does not go with its counts")
        << QByteArray(";\"0,00\";") << QByteArray(";\"0,01\";") << 3
        << QStringLiteral("Spalte „ADC2 (V)“: „0,01“ statt „0,00“");
    QTest::newRow("an answer that does not go with the readings")
        << QByteArray(";nein;\r\n") << QByteArray(";ja;\r\n") << 2
        << QStringLiteral("Spalte „Antwort“");
    QTest::newRow("a field left out")
        << QByteArray(";nein;\r\n") << QByteArray("nein;\r\n") << 2 << QStringLiteral("10 Felder");
    QTest::newRow("a count that is no number")
        << QByteArray(";1;\"0,00\"") << QByteArray(";eins;\"0,00\"") << 3
        << QStringLiteral("Spalte „ADC2 Zählwert“: „eins“");
    QTest::newRow("a date as Excel saves it")
        << QByteArray("\"23.12.2026 00:00:00,0") << QByteArray("\"2026-12-23 00:00:00,0") << 3
        << QStringLiteral("Spalte „Datum und Uhrzeit“");
    QTest::newRow("a quote left open") << QByteArray(";\"0,00\";") << QByteArray(";\"0,00;") << 3
                                       << QStringLiteral("Anführungszeichen");
    QTest::newRow("seconds that go back") << QByteArray(";\"1,101\";") << QByteArray(";\"-1,000\";")
                                          << 3 << QStringLiteral("Sekunden liegen vor");
    QTest::newRow("an empty line between rows")
        << QByteArray("nein;\r\n") << QByteArray("nein;\r\n\r\n") << 3 << QStringLiteral("leer");
    QTest::newRow("a note as the panel does not write it")
        << QByteArray(";Heizung an\r\n") << QByteArray(";Heizung  an\r\n") << 7
        << QStringLiteral("Spalte „Notiz“: „Heizung  an“ ist keine Notiz");
    QTest::newRow("an apostrophe before no formula")
        << QByteArray(";Heizung an\r\n") << QByteArray(";'Heizung an\r\n") << 7
        << QStringLiteral("Spalte „Notiz“: „'Heizung an“ statt „Heizung an“");
    QTest::newRow("a formula without its apostrophe")
        << QByteArray(";'-5 °C\r\n") << QByteArray(";-5 °C\r\n") << 28
        << QStringLiteral("Spalte „Notiz“: „-5 °C“ statt „'-5 °C“");
    QTest::newRow("zeros in the middle")
        << QByteArray("nein;\r\n") << QByteArray("nein;\r\n\0\0\0\r\n", 13) << 3
        << QStringLiteral("1 Feld statt 11");
}

void TestRecordingReader::notARecording() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, line);
    QFETCH(QString, saying);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fremd.csv"));
    QByteArray bytes = recorded(path, everyKindOfTick());
    const qsizetype at = bytes.indexOf(from);
    QVERIFY(at >= 0);
    bytes.replace(at, from.size(), to);
    writeFile(path, bytes);
    const RecordingFile read = readRecordingFile(path);
    QVERIFY(read.store.empty());
    QVERIFY2(read.error.contains(QStringLiteral("„%1“").arg(QDir::toNativeSeparators(path))),
             qPrintable(read.error));
    QVERIFY2(read.error.contains(QStringLiteral("Zeile %1 passt nicht").arg(line)),
             qPrintable(read.error));
    QVERIFY2(read.error.contains(saying), qPrintable(read.error));
}

namespace {

// readRecordingFile(path) on a thread of its own, waited for at most `wait`: a read that
// blocks fails the test instead of hanging it (its thread is left to the process's end).
std::optional<RecordingFile> readWithin(const QString &path, std::chrono::seconds wait) {
    auto done = std::make_shared<std::promise<RecordingFile>>();
    std::future<RecordingFile> result = done->get_future();
    std::thread([done, path] { done->set_value(readRecordingFile(path)); }).detach();
    if (result.wait_for(wait) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

// Text that the system would show or act on: controls, format and separator characters.
bool hasHiddenCharacter(const QString &text) {
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return true;
    return false;
}

} // namespace

void TestRecordingReader::notAFile_data() {
    QTest::addColumn<QString>("path"); // in the test's folder, unless absolute
    QTest::addColumn<QString>("saying");
    QTest::newRow("a folder") << QStringLiteral("Ordner.csv") << QStringLiteral("ein Ordner");
#ifndef Q_OS_WIN
    // Without a writer, its open would wait for one for good.
    QTest::newRow("a FIFO") << QStringLiteral("fifo.csv")
                            << QStringLiteral("eine benannte Pipe (FIFO)");
    QTest::newRow("a device") << QStringLiteral("/dev/null") << QStringLiteral("ein Gerät");
    QTest::newRow("a terminal") << QStringLiteral("/dev/tty") << QStringLiteral("ein Gerät");
#endif
}

void TestRecordingReader::notAFile() {
    QFETCH(QString, path);
    QFETCH(QString, saying);
    QTemporaryDir dir;
    if (QDir::isRelativePath(path)) {
        path = dir.filePath(path);
        if (path.endsWith(QStringLiteral("Ordner.csv")))
            QVERIFY(QDir().mkdir(path));
#ifndef Q_OS_WIN
        else
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    if (!QFileInfo::exists(path))
        QSKIP("not on this system");
    const std::optional<RecordingFile> read = readWithin(path, std::chrono::seconds(10));
    QVERIFY2(read, "the read did not return");
    QVERIFY(read->store.empty());
    QVERIFY2(read->error.contains(QStringLiteral("„%1“ lässt sich nicht als Aufzeichnung öffnen")
                                      .arg(QDir::toNativeSeparators(path))),
             qPrintable(read->error));
    QVERIFY2(read->error.contains(saying + QStringLiteral(", keine Datei")),
             qPrintable(read->error));
}

void TestRecordingReader::aFileThatGrowsIsReadToItsSizeWhenOpened() {
    // A second panel's recording, still written while it is read: what comes after the size
    // the file had when it was opened is left for the next time (here a line that is no row).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tiny13.csv"));
    const HistoryStore ticks = everyKindOfTick();
    QByteArray bytes = historycsv::fileStart();
    HistoryStore want;
    const QTimeZone zone = QTimeZone::systemTimeZone(); // once: a row does not look it up
    for (int i = 0; bytes.size() < 40'000'000; ++i) {
        HistoryTick t = ticks.ticks()[std::size_t(i) % ticks.size()];
        t.sessionMs = kOriginMs + std::int64_t(i) * 1100;
        t.wallMs += std::int64_t(i / 40) * 44'000;
        bytes += historycsv::row(t, kOriginMs, zone);
        want.append(t);
    }
    writeFile(path, bytes);
    RecordingReadControl control;
    auto done = std::make_shared<std::promise<RecordingFile>>();
    std::future<RecordingFile> result = done->get_future();
    std::thread([done, path, zone, &control] {
        done->set_value(readRecordingFile(path, zone, control));
    }).detach();
    // Once it is open (its size known), the file grows.
    QVERIFY(QTest::qWaitFor([&] { return control.bytesTotal > 0; }, 10'000));
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("eine Zeile, die keine Zeile einer Aufzeichnung ist\r\n");
    file.close();
    QCOMPARE(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const RecordingFile read = result.get();
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QVERIFY(!read.cutShort);
    QCOMPARE(control.bytesRead.load(), qint64(bytes.size()));
    compareTicks(read.store, want, want.size());
}

void TestRecordingReader::aCancelledReadStops() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tiny13.csv"));
    recorded(path, everyKindOfTick());
    RecordingReadControl control;
    control.cancel = true;
    const RecordingFile read = readRecordingFile(path, QTimeZone::systemTimeZone(), control);
    QVERIFY(read.cancelled);
    QVERIFY(read.store.empty());
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(control.bytesRead.load(), qint64(0));
}

void TestRecordingReader::textFromTheFileIsQuoted_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("field"); // in the place of the first row's ADC2 count
    QTest::addColumn<QString>("shown");    // what the message shows of it, or of the name
    const QString plain = QStringLiteral("fremd.csv");
    QTest::newRow("escape sequence and bell") << plain << QByteArray("\x1b]0:owned\x07\x1b[2J")
                                              << QStringLiteral("\\x1b]0:owned\\x07\\x1b[2J");
    QTest::newRow("NUL") << plain << QByteArray("1\0002", 3) << QStringLiteral("1\\x002");
    QTest::newRow("right-to-left override") << plain
                                            << QByteArray("12\xe2\x80\xae"
                                                          "34")
                                            << QStringLiteral("12\\xe2\\x80\\xae34");
    QTest::newRow("line and paragraph separators")
        << plain
        << QByteArray("1\xe2\x80\xa8"
                      "2\xe2\x80\xa9"
                      "3")
        << QStringLiteral("1\\xe2\\x80\\xa82\\xe2\\x80\\xa93");
    QTest::newRow("3,900 characters")
        << plain << QByteArray(3900, 'x') << QString(37, QLatin1Char('x')) + QStringLiteral("...");
    QTest::newRow("a name turned round")
        << QStringLiteral("Messung\u202Evsc.csv") << QByteArray("eins")
        << QStringLiteral("Messung\\xe2\\x80\\xaevsc.csv");
#ifndef Q_OS_WIN
    QTest::newRow("a name with an escape sequence")
        << QStringLiteral("a\x1b[31mb.csv") << QByteArray("eins")
        << QStringLiteral("a\\x1b[31mb.csv");
#endif
}

void TestRecordingReader::textFromTheFileIsQuoted() {
    QFETCH(QString, name);
    QFETCH(QByteArray, field);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QByteArray bytes = recorded(path, everyKindOfTick());
    const qsizetype firstRow = bytes.indexOf("\r\n") + 2;
    const qsizetype rowEnd = bytes.indexOf("\r\n", firstRow);
    QList<QByteArray> fields = bytes.mid(firstRow, rowEnd - firstRow).split(';');
    fields[2] = field;
    bytes.replace(firstRow, rowEnd - firstRow, fields.join(';'));
    writeFile(path, bytes);
    const RecordingFile read = readRecordingFile(path);
    QVERIFY(read.store.empty());
    QVERIFY2(read.error.contains(shown), qPrintable(read.error));
    QVERIFY2(read.error.contains(QStringLiteral("Zeile 2 passt nicht (Spalte „ADC2 Zählwert“")),
             qPrintable(read.error));
    QVERIFY2(!hasHiddenCharacter(read.error), qPrintable(read.error));
    // One line of bounded width, whatever the file holds.
    QVERIFY2(read.error.size() < 400, qPrintable(QString::number(read.error.size())));
}

QTEST_GUILESS_MAIN(TestRecordingReader)
#include "test_recording_reader.moc"
