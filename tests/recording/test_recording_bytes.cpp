// SPDX-License-Identifier: MIT
// The bytes of a recording and of "Daten speichern…": a fixed session across both of a year's
// clock changes, a new year and a leap day, its readings at their edges and notes of every
// kind, saved and recorded in Berlin's time zone, must give the very bytes the panel writes
// (their SHA-256, the same as of the rows Qt's own formatting makes). And rows of random ticks
// and notes in zones of every kind, each as Qt's own clock and number formatting write them.
#include "csvrowformat.h"
#include "historycsv.h"
#include "historysaving.h"
#include "historystore.h"
#include "recording.h"
#include "rownotes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cstdint>

namespace {

// The save and the recording of fixedSession(), fileStart() included, in Europe/Berlin. Less the
// column "Notiz" (the header's last name, each row's last field) they are the bytes written
// before notes were kept, of SHA-256
// 1539a342d916aa7283e170df39e8d9aa0a4f427b6f87f79f5b079534e785c111.
constexpr char kSessionSha256[] =
    "a301519ce5f85442390ed36d790dabf23ac816cb591d528fbf8c4a92ecd02b33";

std::int64_t utcMs(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Readings of every kind from a simple generator, so the session is the same on every run.
struct Readings {
    std::uint32_t state = 12345;
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    void fill(HistoryTick &t) {
        const std::uint32_t r = next();
        static const std::uint16_t edges[] = {0, 1, 511, 512, 1022, 1023, 1024, 65534, 65535};
        const auto count = [&](std::uint32_t pick) {
            return pick % 8 == 0 ? edges[next() % 9] : std::uint16_t(next() % 1024);
        };
        t.adc2 = count(r);
        t.adc3 = count(r >> 3);
        t.freq = r % 5 == 0 ? edges[next() % 9] : std::uint16_t(900 + next() % 200);
        static const std::uint8_t sensitivities[] = {1, 2, 7, 25, 49, 50, 0, 255};
        t.sensitivity = r % 3 ? std::uint8_t(1 + next() % 50) : sensitivities[next() % 8];
        t.pwm = r % 7 == 0 ? 0 : std::uint8_t(next() % 256);
        t.arrived = r % 4 ? std::uint64_t(HistoryTick::kAll) : std::uint64_t(next() % 8);
    }
};

// Stretches of ticks 1100 ms apart (with the jitter of a real timer) at the moments where a
// clock's text is hard: both of 2026's clock changes in Berlin, the new year, a leap day, a
// clock set back by two seconds, and a session past a month.
HistoryStore fixedSession() {
    struct Stretch {
        std::int64_t wallMs;
        int ticks;
    };
    const Stretch stretches[] = {
        {utcMs(2026, 3, 29, 0, 20, 0), 3000},   // 02:00 CET becomes 03:00 CEST
        {utcMs(2026, 10, 25, 0, 20, 0), 3000},  // 03:00 CEST becomes 02:00 CET again
        {utcMs(2026, 12, 31, 22, 50, 0), 1200}, // the new year
        {utcMs(2028, 2, 28, 22, 55, 0), 700},   // 29.02. and 01.03.
        {utcMs(2028, 2, 29, 22, 55, 0), 700},   {utcMs(1999, 12, 31, 22, 59, 58), 20},
        {utcMs(2040, 7, 1, 12, 0, 0), 300},
    };
    HistoryStore store;
    Readings readings;
    std::int64_t session = 4321;
    int n = 0;
    for (const Stretch &s : stretches) {
        std::int64_t wall = s.wallMs + 7;
        for (int i = 0; i < s.ticks; ++i, ++n) {
            HistoryTick t;
            t.wallMs = wall;
            t.sessionMs = session;
            readings.fill(t);
            store.append(t);
            const int jitter = int(readings.next() % 5) - 2;
            wall += 1100 + jitter;
            session += 1100 + jitter;
            if (n == 1500)
                wall -= 2000; // the clock set back
        }
        session += 2'592'000'000 / 8; // days between the stretches
    }
    // Notes on a tick, between two, two within one tick, at the clock's change, and texts that
    // a CSV must quote or a spreadsheet would take for a formula.
    const auto at = [&store](std::size_t tick, std::int64_t after) {
        return store.ticks()[tick].sessionMs + after;
    };
    const std::pair<std::int64_t, const char *> notes[] = {
        {at(0, 0), "Heizung an"},
        {at(10, 300), "Fenster zu; Tür auf"},
        {at(20, 100), "R = 10 kΩ, C = \"100 µF\""},
        {at(20, 200), "zweite im selben Takt"},
        {at(1500, 1), "-5 °C draußen"},
        {at(3001, 900), "=SUMME(A1:A9)"},
        {at(4000, 0), "'zitiert'"},
        {at(6000, 50), "@Gruppe 3 + Lehrer"},
        {at(8900, 0), "Ende 🔥"},
    };
    for (const auto &[ms, text] : notes)
        store.addNote({ms, QString::fromUtf8(text)});
    return store;
}

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray sha256(const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A row as Qt's own clock and number formatting write it, and its note's field as a
// spreadsheet's rules for text ask: an apostrophe before what would begin a formula, quotes
// around a ';', '"' or comma, a '"' in it doubled.
QByteArray qtRow(const HistoryTick &t, std::int64_t originMs, const QTimeZone &zone,
                 const QString &note = {}) {
    const auto q = [](const QString &s) {
        return s.contains(QLatin1Char(',')) ? QLatin1Char('"') + s + QLatin1Char('"') : s;
    };
    const auto whole = [](std::optional<int> v) { return v ? QString::number(*v) : QString(); };
    const auto volts = [](std::optional<double> v) {
        return v ? QLocale::c().toString(*v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                 : QString();
    };
    const QString answer = answerOf(t) == Answer::Full   ? QStringLiteral("ja")
                           : answerOf(t) == Answer::None ? QStringLiteral("nein")
                                                         : QStringLiteral("teilweise");
    const QStringList fields{q(QDateTime::fromMSecsSinceEpoch(t.wallMs, zone)
                                   .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz"))),
                             q(QLocale::c()
                                   .toString((t.sessionMs - originMs) / 1000.0, 'f', 3)
                                   .replace(QLatin1Char('.'), QLatin1Char(','))),
                             whole(t.adc2Counts()),
                             q(volts(t.adc2Volts())),
                             whole(t.adc3Counts()),
                             QString::number(t.sensitivity),
                             q(volts(t.adc3ShownVolts())),
                             whole(t.freqKHz()),
                             whole(t.pwmSetting()),
                             answer};
    // Compiled once: a pattern compiled for each row costs seconds under wine, where PCRE's JIT
    // asks the system for executable memory every time.
    static const QRegularExpression formula(QStringLiteral("^['=+\\-@]"));
    static const QRegularExpression quoted(QStringLiteral("[;\",]"));
    QString noteText = note;
    if (formula.match(note).hasMatch())
        noteText.prepend(QLatin1Char('\''));
    if (quoted.match(noteText).hasMatch())
        noteText = QLatin1Char('"') + noteText.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
    return (fields.join(QLatin1Char(';')) + QLatin1Char(';') + noteText + QStringLiteral("\r\n"))
        .toUtf8();
}

// The file of a session as qtRow() writes its rows, each note in the row of the first tick at
// or after it that has none yet.
QByteArray qtFile(const HistoryStore &store) {
    QByteArray bytes =
        "\xEF\xBB\xBF" + historycsv::columnNames().join(QLatin1Char(';')).toUtf8() + "\r\n";
    std::size_t next = 0;
    const std::vector<Note> &notes = store.notes().all();
    for (const HistoryTick &t : store.ticks()) {
        QString note;
        if (next < notes.size() && notes[next].sessionMs <= t.sessionMs)
            note = notes[next++].text;
        bytes += qtRow(t, store.ticks().front().sessionMs, QTimeZone::systemTimeZone(), note);
    }
    return bytes;
}

} // namespace

class TestRecordingBytes : public QObject {
    Q_OBJECT
private slots:
    void savedAndRecordedBytesStayTheSame();
    void rowsAsQtWritesThem_data();
    void rowsAsQtWritesThem();
};

void TestRecordingBytes::savedAndRecordedBytesStayTheSame() {
#ifdef Q_OS_WIN
    QSKIP("the system's time zone is set through TZ on Linux only");
#else
    const QByteArray zoneBefore = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    const auto restore = qScopeGuard([&] {
        if (zoneBefore.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zoneBefore);
    });
    QCOMPARE(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    const HistoryStore store = fixedSession();
    const std::int64_t origin = store.ticks().front().sessionMs;
    QTemporaryDir dir;

    const QString saved = dir.filePath(QStringLiteral("gespeichert.csv"));
    HistorySaving saving(store, saved);
    QEventLoop loop;
    QString error = QStringLiteral("no answer");
    bool ok = false;
    connect(&saving, &HistorySaving::finished, &loop, [&](bool done, const QString &why) {
        ok = done;
        error = why;
        loop.quit();
    });
    saving.start();
    loop.exec();
    QVERIFY2(ok, qPrintable(error));

    const QString recorded = dir.filePath(QStringLiteral("aufgezeichnet.csv"));
    Recording recording;
    QVERIFY2(recording.start(recorded, origin), qPrintable(recording.error()));
    RowNotes notes(store.notes().all()); // as the recording's writer puts them into rows
    for (const HistoryTick &t : store.ticks())
        QVERIFY2(recording.append(t, notes.take(t.sessionMs)), qPrintable(recording.error()));
    recording.stop();

    const QByteArray bytes = contents(saved);
    qInfo("%lld bytes, sha256 %s", qlonglong(bytes.size()), sha256(bytes).constData());
    QCOMPARE(sha256(contents(recorded)), sha256(bytes));
    QCOMPARE(sha256(qtFile(store)), sha256(bytes));
    QCOMPARE(sha256(bytes), QByteArray(kSessionSha256));
#endif
}

void TestRecordingBytes::rowsAsQtWritesThem_data() {
    QTest::addColumn<QByteArray>("zone");
    for (const char *zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                             "Asia/Kolkata", "Pacific/Chatham", "UTC", "UTC+05:45", "UTC-03:30"})
        QTest::newRow(zone) << QByteArray(zone);
    QTest::newRow("the system's") << QByteArray();
}

void TestRecordingBytes::rowsAsQtWritesThem() {
    QFETCH(QByteArray, zone);
    const QTimeZone tz = zone.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(zone);
    if (!tz.isValid())
        QSKIP("no such zone here");
    Readings readings;
    QRandomGenerator random(0x7131);
    // Random instants from 1970 to 2100, and the moments around each of the zone's changes
    // from 2020 to 2030, in the order of time; then the clock set back across each change.
    std::vector<std::int64_t> instants;
    for (int i = 0; i < 20000; ++i)
        instants.push_back(std::int64_t(random.bounded(4'102'444'800.0) * 1000));
    std::vector<std::int64_t> changes;
    for (const QTimeZone::OffsetData &change :
         tz.transitions(QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()),
                        QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc())))
        changes.push_back(change.atUtc.toMSecsSinceEpoch());
    for (std::int64_t at : changes)
        for (std::int64_t d : {-3'600'000, -1'000, -1, 0, 1, 999, 1'000, 3'600'000})
            instants.push_back(at + d);
    std::sort(instants.begin(), instants.end());
    for (std::int64_t at : changes)
        instants.insert(instants.end(), {at, at - 1, at + 1});
    // Each row alone, and through one format that keeps the zone's offset from one change to
    // the next.
    constexpr std::int64_t kOrigin = 777;
    CsvRowFormat format(kOrigin, tz);
    // Now and then a note, of characters that matter to a CSV or a spreadsheet.
    const QStringList characters =
        QStringLiteral("a b ; \" , ' = + - @ ä ß € Ω 🔥 1 .").split(QLatin1Char(' '));
    for (std::int64_t ms : instants) {
        HistoryTick t;
        t.wallMs = ms;
        t.sessionMs = std::int64_t(random.bounded(1e12));
        readings.fill(t);
        QString note;
        if (random.bounded(4) == 0)
            for (int n = 1 + int(random.bounded(8)); n > 0; --n)
                note += characters[qsizetype(random.bounded(int(characters.size())))] +
                        (random.bounded(3) ? QString() : QStringLiteral(" "));
        note = NoteList::cleaned(note);
        const std::int64_t origin = std::int64_t(random.bounded(1e12));
        const QByteArray want = qtRow(t, origin, tz, note);
        const QByteArray got = historycsv::row(t, origin, tz, note);
        QByteArray kept;
        format.append(t, kept, note);
        const QByteArray wantKept = qtRow(t, kOrigin, tz, note);
        if (got != want || kept != wantKept)
            QFAIL(qPrintable(QStringLiteral("at %1 ms: %2 instead of %3")
                                 .arg(ms)
                                 .arg(QString::fromUtf8(got != want ? got : kept).trimmed(),
                                      QString::fromUtf8(got != want ? want : wantKept).trimmed())));
    }
}

QTEST_GUILESS_MAIN(TestRecordingBytes)
#include "test_recording_bytes.moc"
