// SPDX-License-Identifier: MIT
#include "fake_tarvos.h"
#include "portfailure.h"
#include "portopening.h"
#include "stderrcapture.h"

#include <QTest>

using Calls = std::vector<std::string>;

namespace {

// The calls that follow the open, in order, for a successful and a failed open alike, so both
// tests share this one list. Comparisons are exact: an extra, missing or moved call in the start
// sequence fails them, and the timer has to come on only after SENDBYTE 18.
const Calls kStartAfterOpen{"TIMEOUTS 300", "TIMEINIT",  "DTR 0",       "DELAY 100",
                            "DTR 1",        "DELAY 100", "RTS 1",       "SENDBYTE 17",
                            "SENDBYTE 1",   "DELAY 2",   "SENDBYTE 18", "-> Timer1 on"};

// Presses "Open COM" once; the window's two actions are recorded among the library calls.
Calls press(const QString &portText, int *failures = nullptr) {
    // Library calls and the two callbacks are appended to this one vector, which is what lets a
    // test check where the message falls between two library calls. The count in failures is added
    // to, not reset, so a caller can sum several presses.
    Calls seen;
    fake::setObserver([&seen](const std::string &call) { seen.push_back(call); });
    openPortAndStartBoard(
        portText,
        [&] {
            seen.push_back("-> message");
            if (failures)
                ++*failures;
        },
        [&] { seen.push_back("-> Timer1 on"); });
    // The observer holds a reference to the local vector; left in place, it would write to a dead
    // object on the next library call after the return.
    fake::setObserver(nullptr);
    return seen;
}

// Takes the first list by value, so a braced list can be passed and extended while kStartAfterOpen
// stays unchanged.
Calls concat(Calls a, const Calls &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

class TestPortOpening : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so an open result or reason
    // set by one of them does not reach the next.
    void init() { fake::reset(); }
    void settingsTextTakesTheBoxUntouched_data();
    void settingsTextTakesTheBoxUntouched();
    void successfulOpen();
    void failedOpenReportsOnceAndGoesOn();
    void secondPressRepeatsEverything();
    void textWithNulOpensNothing();
    void failureSaidInGermanWithTheLineBeneath_data();
    void failureSaidInGermanWithTheLineBeneath();
};

// Each row pairs the text of the box with the bytes expected between COM and the fixed line
// settings. Blanks and an empty box go through as they are: " 3 " gives "COM 3 :9600,N,8,1".
void TestPortOpening::settingsTextTakesTheBoxUntouched_data() {
    QTest::addColumn<QString>("text1");
    QTest::addColumn<QByteArray>("settings");
    QTest::newRow("3") << "3" << QByteArray("COM3:9600,N,8,1");
    QTest::newRow("empty") << "" << QByteArray("COM:9600,N,8,1");
    QTest::newRow("12") << "12" << QByteArray("COM12:9600,N,8,1");
    QTest::newRow("not trimmed") << " 3 " << QByteArray("COM 3 :9600,N,8,1");
    // The narrow form is the local 8-bit one: UTF-8 here, the ANSI code page on Windows.
#ifdef Q_OS_WIN
    QTest::newRow("narrowed") << QString::fromUtf8("\xc3\xbc") << QByteArray("COM\xfc:9600,N,8,1");
#else
    // The letter U+00FC takes two bytes in UTF-8, c3 bc, where the Windows row expects the single
    // byte fc. Writing it as escapes keeps the row independent of the encoding of this source.
    QTest::newRow("narrowed") << QString::fromUtf8("\xc3\xbc")
                              << QByteArray("COM\xc3\xbc:9600,N,8,1");
#endif
}

void TestPortOpening::settingsTextTakesTheBoxUntouched() {
    QFETCH(QString, text1);
    QFETCH(QByteArray, settings);
    // Checked twice: the text as built, then as it arrives at the library in the first recorded
    // call. The second check catches a change made between the two.
    QCOMPARE(settingsText(text1), settings);
    const Calls seen = press(text1);
    QCOMPARE(seen.front(), "OPENCOM " + settings.toStdString());
}

void TestPortOpening::successfulOpen() {
    int failures = 0;
    const Calls seen = press("3", &failures);
    QCOMPARE(seen, concat({"OPENCOM COM3:9600,N,8,1"}, kStartAfterOpen));
    QCOMPARE(failures, 0);
}

void TestPortOpening::failedOpenReportsOnceAndGoesOn() {
    // An OPENCOM result of 0 means failure. The message then comes directly after the open and
    // before the first start call, and the start sequence still runs in full.
    fake::setOpenResult(0);
    int failures = 0;
    const Calls seen = press("", &failures);
    QCOMPARE(seen, concat({"OPENCOM COM:9600,N,8,1", "-> message"}, kStartAfterOpen));
    QCOMPARE(failures, 1);
}

void TestPortOpening::secondPressRepeatsEverything() {
    const Calls first = press("3");
    const Calls second = press("3");
    QCOMPARE(second, first); // the library closes the port itself: no CLOSECOM in between
    fake::setOpenResult(0);
    int failures = 0;
    // Both presses add to the same counter, so 2 means one message per press; a message shown only
    // for the first failure would leave it at 1.
    press("3", &failures);
    press("3", &failures);
    QCOMPARE(failures, 2);
}

void TestPortOpening::textWithNulOpensNothing() {
    // Cut at the NUL, the text would choose its own line settings.
    const QString pasted = QStringLiteral("3:115200,E,7,2") + QChar(0) + QStringLiteral("x");
    QVERIFY(!narrowsWhole(pasted));
    QVERIFY(narrowsWhole(QStringLiteral("3")));
    int failures = 0;
    StderrCapture capture;
    const Calls seen = press(pasted, &failures);
    // Windows' text mode ends its lines with CR LF.
    const QByteArray said = capture.finish().replace("\r\n", "\n");
    // CLOSECOM stands where OPENCOM otherwise would: the text never reaches the library as a
    // setting, yet the message and the start sequence follow as after a failed open.
    QCOMPARE(seen, concat({"CLOSECOM", "-> message"}, kStartAfterOpen));
    QCOMPARE(failures, 1);
    // Said as the library says its reasons, the NUL shown by its code.
    const QByteArray line = "tiny13-panel: \"3:115200,E,7,2\\x00x\" holds characters that "
                            "cannot be passed to the serial library; type the port number in "
                            "digits, such as 3.\n";
    // The whole captured text is compared, so this also proves that nothing else was written to
    // standard error.
    QCOMPARE(said, line);
    // The first 14 characters are the prefix "tiny13-panel: ", which the details leave out; the
    // line break is added back because the technical text has none.
    QCOMPARE(explainPortFailure(pasted).technical.toUtf8() + '\n', line.mid(14));
    // The German sentence shows the NUL as the replacement character U+FFFD, unlike the English
    // line with its \x00.
    QCOMPARE(explainPortFailure(pasted).plain,
             QStringLiteral("»3:115200,E,7,2\uFFFDx« ist keine Schnittstellennummer von 1 bis "
                            "255. Bitte nur die Nummer eingeben, z. B. 3."));
}

// In each row the first word of the kind chooses the sentence and whatever follows it is a detail
// to fill in, such as a program, a group or a map line. The typed text supplies the port number.
void TestPortOpening::failureSaidInGermanWithTheLineBeneath_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kind"); // what the library's LASTREASON gives
    QTest::addColumn<QString>("plain");
    QTest::newRow("absent") << "3"
                            << "absent"
                            << "An COM3 ist kein Gerät angeschlossen. Stecken Sie den USB-Adapter "
                               "ein oder wählen Sie eine andere Nummer.";
    QTest::newRow("busy, by a program seen")
        << "3"
        << "busy cutecom"
        << "COM3 wird von »cutecom« benutzt. Schließen Sie das Programm.";
    QTest::newRow("busy, by a program not seen")
        << "3"
        << "busy"
        << "COM3 wird von einem anderen Programm benutzt. Schließen Sie das Programm.";
    QTest::newRow("denied, a group would do")
        << "3"
        << "denied dialout"
        << "Sie dürfen COM3 nicht öffnen. Nehmen Sie Ihr Benutzerkonto in die Gruppe »dialout« "
           "auf und melden Sie sich neu an.";
    QTest::newRow("denied, no group would do")
        << "3"
        << "denied"
        << "Sie dürfen COM3 nicht öffnen. Wer den Rechner betreut, kann Ihnen das Recht dazu "
           "geben.";
    QTest::newRow("not a serial port")
        << "3"
        << "notserial"
        << "COM3 ist keine serielle Schnittstelle. Wählen Sie eine andere Nummer.";
    // The line number follows the last colon. Splitting at the first one would cut the path at
    // /home/a.
    QTest::newRow("map line, a colon in the folder")
        << "3"
        << "mapline /home/a:b/.config/tarvos/ports:7"
        << "Die Zeile 7 für COM3 in der Portliste /home/a:b/.config/tarvos/ports ist fehlerhaft "
           "und wurde übersprungen. Berichtigen Sie diese Zeile.";
    // The map's path comes from the environment: a line separator would break the sentence,
    // a right-to-left override turn it round.
    QTest::newRow("map line, a path that would break or turn the sentence")
        << "3" << QStringLiteral("mapline /home/a\u2028b/\u202Eports\x1b[2J:7")
        << "Die Zeile 7 für COM3 in der Portliste "
           "/home/a\\xe2\\x80\\xa8b/\\xe2\\x80\\xaeports\\x1b[2J "
           "ist fehlerhaft und wurde übersprungen. Berichtigen Sie diese Zeile.";
    QTest::newRow("simulated board")
        << "3"
        << "sim"
        << "Die simulierte Platine an COM3 kann nicht starten. Berichtigen oder entfernen Sie die "
           "Einstellung TARVOS_SIM.";
    // The prefix is recognised in the typed text, not in the kind: the next row has the same kind
    // but gets the general sentence.
    QTest::newRow("COM typed before the number")
        << "COM3"
        << "number"
        << "Bitte nur die Nummer eingeben, z. B. 3 statt COM3.";
    QTest::newRow("no number") << "x"
                               << "number"
                               << "»x« ist keine Schnittstellennummer von 1 bis 255. Bitte nur die "
                                  "Nummer eingeben, z. B. 3.";
    // The typed text has 104 characters: the escape, "[2J" and 100 nines. The sentence keeps 24 of
    // them, the escape replaced by U+FFFD, then "[2J" and 20 nines, and ends the quotation with an
    // ellipsis.
    QTest::newRow("long text with an escape, cut")
        << QStringLiteral("\x1b[2J") + QString(100, QLatin1Char('9')) << "setting"
        << QStringLiteral("»\uFFFD[2J") + QString(20, QLatin1Char('9')) +
               QStringLiteral("\u2026« ist keine Schnittstellennummer von 1 bis 255. Bitte nur "
                              "die Nummer eingeben, z. B. 3.");
    QTest::newRow("failed") << "3"
                            << "failed"
                            << "COM3 lässt sich nicht öffnen.";
    // An unknown word falls back to the sentence for "failed", and its detail is not shown; an
    // empty kind in the next row does the same.
    QTest::newRow("a word of a newer library") << "3"
                                               << "unheard-of detail"
                                               << "COM3 lässt sich nicht öffnen.";
    QTest::newRow("a library that names no kind") << "3"
                                                  << ""
                                                  << "COM3 lässt sich nicht öffnen.";
}

void TestPortOpening::failureSaidInGermanWithTheLineBeneath() {
    QFETCH(QString, typed);
    QFETCH(QString, kind);
    QFETCH(QString, plain);
    const std::string line = "cannot open COM3: the library's own words";
    fake::setOpenResult(0);
    // The kind reaches explainPortFailure only through the fake library, since its sole argument
    // is the typed text. The line is the same in every row, even where the typed text is not 3,
    // which shows that it is passed on unaltered.
    fake::setOpenReason(line, kind.toStdString());
    int failures = 0;
    press(typed, &failures);
    QCOMPARE(failures, 1);
    const PortFailure failure = explainPortFailure(typed);
    QCOMPARE(failure.plain, plain);
    QCOMPARE(failure.technical, QString::fromStdString(line));
}

// Creates no application object, so the code called here has to work without one; the window's
// part is played by the two callbacks in press.
QTEST_APPLESS_MAIN(TestPortOpening)
#include "test_portopening.moc"
