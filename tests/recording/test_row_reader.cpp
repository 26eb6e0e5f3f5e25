// SPDX-License-Identifier: MIT
// The rows read from their bytes take exactly what historycsv::readRow takes, with the same
// tick: every kind of tick written by row() in zones with summer time, half-hour changes and a
// skipped day, around each of their changes, local times that do not exist or exist twice, and
// each row spoilt byte by byte. And they do take nearly every row the panel writes.
#include "historycsv.h"
#include "rowreader.h"
#include "tickdescription.h"

#include <QDateTime>
#include <QTest>

namespace {

// A row without its line end and its note's field, which the reader of a file takes off before
// the row reader gets the rest: as a row of a file without notes.
QByteArray written(const HistoryTick &tick, const QTimeZone &zone) {
    const QByteArray row = historycsv::row(tick, 0, zone);
    return row.endsWith(";\r\n") ? row.chopped(3) : QByteArray("(a note)");
}

// Reads `line` both ways: what differs, empty when nothing does; `taken` when it was read from
// its bytes.
QString mismatch(RowReader &rows, const QByteArray &line, const QTimeZone &zone,
                 bool *taken = nullptr) {
    HistoryTick fast;
    const bool fromBytes = rows.read(line, fast);
    if (taken)
        *taken = fromBytes;
    const historycsv::ReadRow slow = historycsv::readRow(QString::fromUtf8(line), zone, false);
    if (fromBytes && !slow.misfit.isEmpty())
        return QStringLiteral("taken from its bytes, yet readRow says %1: %2")
            .arg(slow.misfit, QString::fromUtf8(line));
    if (fromBytes && describe(fast) != describe(slow.tick))
        return QStringLiteral("%1\n  from its bytes: %2\n  readRow:        %3")
            .arg(QString::fromUtf8(line), describe(fast), describe(slow.tick));
    if (!fromBytes && slow.misfit.isEmpty())
        rows.learn(slow.tick);
    return {};
}

} // namespace

class TestRowReader : public QObject {
    Q_OBJECT
private slots:
    void sameAsReadRow_data();
    void sameAsReadRow();
    void spoiltRows();
};

void TestRowReader::sameAsReadRow_data() {
    QTest::addColumn<QByteArray>("zone");
    for (const char *zone : {"Europe/Berlin", "America/New_York", "America/Sao_Paulo",
                             "Australia/Lord_Howe", "Asia/Tokyo", "Pacific/Apia", "UTC"})
        QTest::newRow(zone) << QByteArray(zone);
}

void TestRowReader::sameAsReadRow() {
    QFETCH(QByteArray, zone);
    const QTimeZone tz(zone);
    if (!tz.isValid())
        QSKIP("this system has no such time zone");
    // Each change of the zone's offset from 2010 to 2027 (UTC: a day), and its 30 hours on
    // either side, a tick every 97 seconds and a few milliseconds.
    std::vector<std::int64_t> changes;
    QDateTime at(QDate(2010, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime end(QDate(2028, 1, 1), QTime(0, 0), Qt::UTC);
    for (QTimeZone::OffsetData next = tz.nextTransition(at);
         next.atUtc.isValid() && next.atUtc < end; next = tz.nextTransition(next.atUtc))
        changes.push_back(next.atUtc.toMSecsSinceEpoch());
    if (changes.empty())
        changes.push_back(QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    RowReader rows(tz);
    std::size_t all = 0;
    std::size_t taken = 0;
    std::int64_t session = 0;
    for (const std::int64_t change : changes) {
        for (std::int64_t wall = change - 30 * 3600'000; wall < change + 30 * 3600'000;
             wall += 97'000 + all % 13) {
            HistoryTick t;
            t.wallMs = wall;
            t.sessionMs = session += 97'000 + all % 1000;
            t.arrived = std::uint8_t(all % 8);
            t.adc2 = (t.arrived & HistoryTick::kAdc2) ? std::uint16_t(all * 7 % 1024) : 0;
            t.adc3 = (t.arrived & HistoryTick::kAdc3) ? std::uint16_t(all * 13 % 65536) : 0;
            t.freq = (t.arrived & HistoryTick::kFreq) ? std::uint16_t(all % 65536) : 0;
            t.sensitivity = std::uint8_t(all % 60);
            t.pwm = std::uint8_t(all % 256);
            const QByteArray line = written(t, tz);
            bool fast = false;
            const QString differs = mismatch(rows, line, tz, &fast);
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
            taken += fast;
            ++all;
            // The local times of the hour around the change, written as another program
            // might: some do not exist there, some twice.
            if (std::abs(wall - change) < 3600'000) {
                QByteArray shifted = line;
                const QByteArray hour = QByteArray::number(100 + (all % 24)).right(2);
                shifted.replace(12, 2, hour);
                const QString differs = mismatch(rows, shifted, tz);
                QVERIFY2(differs.isEmpty(), qPrintable(differs));
            }
        }
    }
    // Only the hours near a change go the long way.
    QVERIFY2(taken > all * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(taken).arg(all)));
}

void TestRowReader::spoiltRows() {
    const QTimeZone tz("Europe/Berlin");
    QVERIFY(tz.isValid());
    RowReader rows(tz);
    HistoryTick t;
    t.wallMs = QDateTime(QDate(2026, 7, 1), QTime(12, 0, 1, 250), tz).toMSecsSinceEpoch();
    t.sessionMs = 123'456;
    t.arrived = HistoryTick::kAll;
    t.adc2 = 1023;
    t.adc3 = 511;
    t.freq = 1000;
    t.sensitivity = 7;
    t.pwm = 248;
    const QByteArray line = written(t, tz);
    bool fast = false;
    QCOMPARE(mismatch(rows, line, tz, &fast), QString());
    QVERIFY(!fast); // the first row tells the zone's offset
    QCOMPARE(mismatch(rows, line, tz, &fast), QString());
    QVERIFY(fast);
    // Each byte changed to others, left out, and doubled.
    const QByteArray others = QByteArray("0159;\",. -+:aX\r") + QByteArray(1, '\0');
    for (qsizetype i = 0; i < line.size(); ++i) {
        QList<QByteArray> spoilt;
        for (const char c : others)
            spoilt << QByteArray(line).replace(i, 1, QByteArray(1, c));
        spoilt << QByteArray(line).remove(i, 1) << QByteArray(line).insert(i, line[i]);
        for (const QByteArray &s : std::as_const(spoilt)) {
            const QString differs = mismatch(rows, s, tz);
            QVERIFY2(differs.isEmpty(), qPrintable(differs));
        }
    }
    // Numbers out of their ranges or not as the panel spells them.
    const std::pair<const char *, const char *> numbers[] = {
        {";248;ja", ";0;ja"},
        {";248;ja", ";256;ja"},
        {";248;ja", ";0248;ja"},
        {";7;", ";256;"},
        {";7;", ";07;"},
        {";7;", ";0;"},
        {";1000;", ";65536;"},
        {";1000;", ";99999;"},
        {";1000;", ";01000;"},
        {"\"123,456\"", "\"-1,000\""},
        {"\"123,456\"", "\"0123,456\""},
        {"\"123,456\"", "\"123,4560\""},
        {"\"123,456\"", "\"0,000\""},
        {"\"123,456\"", "\"1234567890,000\""},
    };
    for (const auto &[from, to] : numbers) {
        QByteArray changed = line;
        QVERIFY2(changed.contains(from), from);
        changed.replace(from, to);
        const QString differs = mismatch(rows, changed, tz);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
    // A silent tick's sensitivity, which no voltage checks.
    HistoryTick silent = t;
    silent.arrived = 0;
    for (const char *to : {";256;", ";300;", ";1000;"}) {
        const QByteArray changed = written(silent, tz).replace(";7;", to);
        const QString differs = mismatch(rows, changed, tz);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }
    // The same readings quoted where the panel does not quote, and a field too many: readRow's.
    QByteArray quoted = line;
    quoted.replace(";1023;", ";\"1023\";");
    QCOMPARE(mismatch(rows, quoted, tz, &fast), QString());
    QVERIFY(!fast);
    QCOMPARE(mismatch(rows, line + ";", tz, &fast), QString());
    QVERIFY(!fast);
}

QTEST_GUILESS_MAIN(TestRowReader)
#include "test_row_reader.moc"
