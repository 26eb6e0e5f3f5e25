// SPDX-License-Identifier: MIT
// The running recording's badge: the rows written so far in words, "Zeile" for one alone.
#include "recordingbadge.h"

#include <QDir>
#include <QTest>

// Gives a badge a path and a row count for each line of a table, compares its whole sentence, then
// passes an empty path and expects no text. Each table line gets a fresh badge, so no text carries
// over from the count before.
class TestRecordingBadge : public QObject {
    Q_OBJECT
private slots:
    void rowsInWords_data();
    void rowsInWords();
};

void TestRecordingBadge::rowsInWords_data() {
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("words");
    QTest::newRow("none") << qint64(0) << QStringLiteral("0 Zeilen");
    QTest::newRow("one") << qint64(1) << QStringLiteral("1 Zeile");
    QTest::newRow("two") << qint64(2) << QStringLiteral("2 Zeilen");
    // Ends in 1 but stays plural: the singular belongs to the number 1, not to a last digit.
    QTest::newRow("twenty-one") << qint64(21) << QStringLiteral("21 Zeilen");
    // 86400 s at a tick every 1.1 s gives 78545 whole rows; the digits stand ungrouped, so
    // "78.545" would fail.
    QTest::newRow("a day's") << qint64(78'545) << QStringLiteral("78545 Zeilen");
}

void TestRecordingBadge::rowsInWords() {
    QFETCH(qint64, rows);
    QFETCH(QString, words);
    RecordingBadge badge;
    const QString folder = QDir::temp().filePath(QStringLiteral("Messungen"));
    badge.showRecording(folder + QStringLiteral("/Gruppe3.csv"), rows);
    // Both arguments go in with one call, so a "%1" within the folder's name is not replaced in
    // turn.
    const QString want = QStringLiteral("Aufzeichnung läuft: Gruppe3.csv, %1 geschrieben, in %2")
                             .arg(words, QDir::toNativeSeparators(folder));
    QVERIFY2(badge.text() == want,
             qPrintable(QStringLiteral("the badge says \"%1\" at %2 rows, not \"%3\" (\"Zeile\" "
                                       "for one row alone)")
                            .arg(badge.text())
                            .arg(rows)
                            .arg(want)));
    badge.showRecording(QString(), rows); // none runs: hidden, no text
    QCOMPARE(badge.text(), QString());
}

QTEST_MAIN(TestRecordingBadge)
#include "test_recording_badge.moc"
