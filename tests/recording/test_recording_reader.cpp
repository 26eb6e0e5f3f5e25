// SPDX-License-Identifier: MIT
// A recording's file read back: every kind of tick the panel writes comes back as it was, a file
// cut off by a crash or a full disk opens with its whole rows, and a file that is not a
// recording is refused with the line that does not fit.
#include "historycsv.h"
#include "historystore.h"
#include "recording.h"
#include "recordingreader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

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
    return store;
}

// Writes `store` as a recording does, through the panel's own writer.
QByteArray recorded(const QString &path, const HistoryStore &store) {
    Recording rec;
    if (!rec.start(path, kOriginMs))
        qFatal("no recording: %s", qPrintable(rec.error()));
    for (const HistoryTick &t : store.ticks())
        if (!rec.append(t))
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

QString describe(const HistoryTick &t) {
    return QStringLiteral("wall %1 session %2 arrived %3 adc2 %4 adc3 %5 freq %6 sens %7 pwm %8")
        .arg(t.wallMs)
        .arg(t.sessionMs)
        .arg(t.arrived)
        .arg(t.adc2)
        .arg(t.adc3)
        .arg(t.freq)
        .arg(t.sensitivity)
        .arg(t.pwm);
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
    void aFileCutOffKeepsItsWholeRows();
    void zerosAfterAPowerCut_data();
    void zerosAfterAPowerCut();
    void noRowsYet_data();
    void noRowsYet();
    void notARecording_data();
    void notARecording();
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
        << QByteArray(";nein\r\n") << QByteArray(";ja\r\n") << 2
        << QStringLiteral("Spalte „Antwort“");
    QTest::newRow("a field left out")
        << QByteArray(";nein\r\n") << QByteArray("nein\r\n") << 2 << QStringLiteral("9 Felder");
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
        << QByteArray("nein\r\n") << QByteArray("nein\r\n\r\n") << 3 << QStringLiteral("leer");
    QTest::newRow("zeros in the middle")
        << QByteArray("nein\r\n") << QByteArray("nein\r\n\0\0\0\r\n", 12) << 3
        << QStringLiteral("1 Feld statt 10");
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

QTEST_GUILESS_MAIN(TestRecordingReader)
#include "test_recording_reader.moc"
