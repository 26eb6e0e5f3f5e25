// SPDX-License-Identifier: MIT
// What a failure echoes of what came from outside (a variable, TARVOS_SIM's words, its --log
// file, the settings text) is quoted, cut and one line of valid UTF-8, on standard error and
// in LASTERROR alike, however hostile the text; and the quoting itself, byte by byte.
#include "safetext.h"
#include "stderrcapture.h"
#include "tarvos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

// A newline, a terminal's escape sequences (C0 and C1), bytes that are no UTF-8, a letter
// that is, and 120 KB of more (on Windows 20 KB: a variable holds at most 32767 characters).
QByteArray hostile() {
#ifdef Q_OS_WIN
    constexpr int kMore = 20 * 1024;
#else
    constexpr int kMore = 120 * 1024;
#endif
    return QByteArray("x\ny\x1b]0;owned\x07\xc2\x9b"
                      "31m\xff\xfe\xc3\xa4") +
           QByteArray(kMore, 'z');
}

// Standard error as written; Windows' text mode ends its lines with CR LF.
QByteArray lines(QByteArray said) {
    return said.replace("\r\n", "\n");
}

bool validUtf8(const QByteArray &text) {
    return QString::fromUtf8(text).toUtf8() == text;
}

bool hasControlCharacter(const QByteArray &text) {
    for (const QChar c : QString::fromUtf8(text))
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

class TestEchoedText : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        qunsetenv("TARVOS_COM3");
        qunsetenv("TARVOS_SIM");
    }
    void failureLineStaysOneSafeLine_data();
    void failureLineStaysOneSafeLine();
    void quoting_data();
    void quoting();
    void everyFormatAndSeparatorCharacter();
#ifndef Q_OS_WIN // the port maps are Linux's
    void mapWarningsStayOneSafeLine();
#endif
    void oneLineIsBounded();
};

void TestEchoedText::failureLineStaysOneSafeLine_data() {
    QTest::addColumn<QByteArray>("device"); // TARVOS_COM3; empty: unset
    QTest::addColumn<QByteArray>("sim");    // TARVOS_SIM; empty: unset
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QByteArray>("kind");
    const QByteArray com3 = "COM3:9600,N,8,1";
    // Longer than a path may be: the system's own reason.
    QTest::newRow("TARVOS_COM3") << "/dev/" + hostile() << QByteArray() << com3
                                 << QByteArray("failed");
    QTest::newRow("a TARVOS_SIM word")
        << QByteArray("sim") << "--" + hostile() << com3 << QByteArray("sim");
    QTest::newRow("a TARVOS_SIM value")
        << QByteArray("sim") << "--adc2 " + hostile() << com3 << QByteArray("sim");
    QTest::newRow("the --log file")
        << QByteArray("sim") << "--log /nonexistent/" + hostile() << com3 << QByteArray("sim");
    QTest::newRow("the settings text")
        << QByteArray() << QByteArray() << "COM3:" + hostile() << QByteArray("setting");
}

void TestEchoedText::failureLineStaysOneSafeLine() {
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, sim);
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, kind);
    if (!device.isEmpty())
        qputenv("TARVOS_COM3", device);
    if (!sim.isEmpty())
        qputenv("TARVOS_SIM", sim);
    StderrCapture capture;
    QCOMPARE(OPENCOM(settings.constData()), int16_t(0));
    const QByteArray said = capture.finish();
    const QByteArray line = LASTERROR();
    QCOMPARE(QByteArray(LASTREASON()), kind);
    QVERIFY2(line.startsWith("cannot open COM3") || line.startsWith("\"COM3:"), line.left(200));
    QVERIFY2(line.size() <= 4096, QByteArray::number(line.size()));
    QVERIFY2(validUtf8(line), line.left(200));
    QVERIFY2(!hasControlCharacter(line), line.left(200));
    // Standard error has that line and nothing else.
    QCOMPARE(lines(said), "tarvos: " + line + "\n");
    // The letter that is UTF-8 passes as it is; what a terminal would act on does not. (On
    // Windows a variable reaches the library in the ANSI code page, not byte for byte.)
#ifdef Q_OS_WIN
    if (!device.isEmpty() || !sim.isEmpty())
        return;
#endif
    QVERIFY2(line.contains("\\x0ay\\x1b]0;owned\\x07\\xc2\\x9b31m\\xff\\xfe\xc3\xa4"),
             line.left(200));
}

void TestEchoedText::quoting_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("a device") << QByteArray("/dev/ttyUSB0") << 120
                              << QByteArray("\"/dev/ttyUSB0\"");
    QTest::newRow("letters beyond ASCII") << QByteArray("/home/j\xc3\xb6rg/\xe2\x82\xac") << 120
                                          << QByteArray("\"/home/j\xc3\xb6rg/\xe2\x82\xac\"");
    QTest::newRow("newline, tab, escape, DEL") << QByteArray("a\nb\tc\x1b[2Jd\x7f") << 120
                                               << QByteArray("\"a\\x0ab\\x09c\\x1b[2Jd\\x7f\"");
    QTest::newRow("C1 control, as UTF-8") << QByteArray("a\xc2\x9b"
                                                        "b")
                                          << 120 << QByteArray("\"a\\xc2\\x9bb\"");
    QTest::newRow("bytes that are no UTF-8")
        << QByteArray("\xff\xfe") << 120 << QByteArray("\"\\xff\\xfe\"");
    QTest::newRow("overlong slash")
        << QByteArray("\xc0\xaf") << 120 << QByteArray("\"\\xc0\\xaf\"");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << 120
                               << QByteArray("\"\\xed\\xa0\\x80\"");
    QTest::newRow("a sequence cut short") << QByteArray("a\xc3") << 120 << QByteArray("\"a\\xc3\"");
    QTest::newRow("quote and backslash")
        << QByteArray("C:\\a\"b") << 120 << QByteArray("\"C:\\a\\x22b\"");
    QTest::newRow("cut at the limit") << QByteArray("abcdef") << 4 << QByteArray("\"abcd\"...");
    QTest::newRow("cut before a letter, never inside")
        << QByteArray("a\xc3\xa4") << 2 << QByteArray("\"a\"...");
    // Unicode's format and separator characters: invisible, yet they turn a line round on
    // screen (the bidi controls) or break it (U+2028, U+2029).
    QTest::newRow("right-to-left override, U+202E")
        << QByteArray("Messung\xe2\x80\xaevsc.exe") << 120
        << QByteArray("\"Messung\\xe2\\x80\\xaevsc.exe\"");
    QTest::newRow("line separator, U+2028") << QByteArray("a\xe2\x80\xa8"
                                                          "b")
                                            << 120 << QByteArray("\"a\\xe2\\x80\\xa8b\"");
    QTest::newRow("paragraph separator, U+2029") << QByteArray("a\xe2\x80\xa9"
                                                               "b")
                                                 << 120 << QByteArray("\"a\\xe2\\x80\\xa9b\"");
    QTest::newRow("isolates and marks, U+2066 U+200F U+061C")
        << QByteArray("\xe2\x81\xa6\xe2\x80\x8f\xd8\x9c") << 120
        << QByteArray("\"\\xe2\\x81\\xa6\\xe2\\x80\\x8f\\xd8\\x9c\"");
    QTest::newRow("zero width space, byte order mark, soft hyphen")
        << QByteArray("\xe2\x80\x8b\xef\xbb\xbf\xc2\xad") << 120
        << QByteArray("\"\\xe2\\x80\\x8b\\xef\\xbb\\xbf\\xc2\\xad\"");
    QTest::newRow("a tag character, U+E0041")
        << QByteArray("\xf3\xa0\x81\x81") << 120 << QByteArray("\"\\xf3\\xa0\\x81\\x81\"");
    QTest::newRow("letters of right-to-left scripts stay")
        << QByteArray("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85") << 120
        << QByteArray("\"\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85\"");
    QTest::newRow("no-break space and an emoji stay")
        << QByteArray("a\xc2\xa0\xf0\x9f\x94\x8b") << 120
        << QByteArray("\"a\xc2\xa0\xf0\x9f\x94\x8b\"");
    QTest::newRow("the limit counts the text's bytes, not the escapes'")
        << QByteArray("\xe2\x80\xae"
                      "abc")
        << 4 << QByteArray("\"\\xe2\\x80\\xaea\"...");
}

void TestEchoedText::quoting() {
    QFETCH(QByteArray, text);
    QFETCH(int, limit);
    QFETCH(QByteArray, shown);
    const std::string out = safetext::quoted(text.toStdString(), std::size_t(limit));
    QCOMPARE(QByteArray::fromStdString(out), shown);
    QVERIFY(validUtf8(shown));
}

void TestEchoedText::everyFormatAndSeparatorCharacter() {
    // Every code point: escaped exactly when Unicode, as Qt knows it, makes it a control, a
    // format or a separator character (or, of a newer Unicode than Qt's, one Qt has unassigned).
    int escaped = 0;
    for (char32_t code = 0; code <= 0x10ffff; ++code) {
        if (code >= 0xd800 && code <= 0xdfff)
            continue;
        // By hand: QString drops a leading U+FEFF as a byte order mark.
        QByteArray utf8;
        if (code < 0x80) {
            utf8 += char(code);
        } else if (code < 0x800) {
            utf8 += char(0xc0 | code >> 6);
            utf8 += char(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            utf8 += char(0xe0 | code >> 12);
            utf8 += char(0x80 | (code >> 6 & 0x3f));
            utf8 += char(0x80 | (code & 0x3f));
        } else {
            utf8 += char(0xf0 | code >> 18);
            utf8 += char(0x80 | (code >> 12 & 0x3f));
            utf8 += char(0x80 | (code >> 6 & 0x3f));
            utf8 += char(0x80 | (code & 0x3f));
        }
        const bool shown = safetext::oneLine(utf8.toStdString()) == utf8.toStdString();
        const QChar::Category category = QChar::category(code);
        const bool hidden = category == QChar::Other_Control || category == QChar::Other_Format ||
                            category == QChar::Separator_Line ||
                            category == QChar::Separator_Paragraph;
        if (shown == hidden && !(category == QChar::Other_NotAssigned && !shown))
            QFAIL(qPrintable(QStringLiteral("U+%1 (category %2) %3")
                                 .arg(quint32(code), 4, 16, QLatin1Char('0'))
                                 .arg(int(category))
                                 .arg(shown ? "passes as it is" : "is escaped")));
        escaped += !shown;
    }
    QVERIFY2(escaped > 230, qPrintable(QString::number(escaped)));
}

#ifndef Q_OS_WIN
void TestEchoedText::mapWarningsStayOneSafeLine() {
    // The user's map below a folder named with a terminal's title sequence and a line
    // separator: a folder where the map should be, and a system map with a bad line.
    QTemporaryDir dir;
    const QByteArray hostileName = "a\x1b]0;owned\x07\xe2\x80\xa8\xe2\x80\xae"
                                   "b";
    const QByteArray config = QFile::encodeName(dir.path()) + "/" + hostileName;
    QVERIFY(QDir().mkpath(QFile::decodeName(config + "/tarvos/ports")));
    const QByteArray system = config + "/system-ports";
    QFile map(QFile::decodeName(system));
    QVERIFY(map.open(QIODevice::WriteOnly));
    map.write("COM3 /dev/null\n");
    map.close();
    qputenv("XDG_CONFIG_HOME", config);
    qputenv("TARVOS_SYSTEM_PORTS", system);
    StderrCapture capture;
    OPENCOM("COM3:9600,N,8,1");
    const QByteArray said = lines(capture.finish());
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("TARVOS_SYSTEM_PORTS");
    const QByteArray shown = "a\\x1b]0;owned\\x07\\xe2\\x80\\xa8\\xe2\\x80\\xae"
                             "b";
    QVERIFY2(said.contains(shown + "/tarvos/ports: cannot be read: is a directory; skipped\n"),
             said.constData());
    QVERIFY2(said.contains(shown + "/system-ports:1: not of the form"), said.constData());
    for (const QByteArray &line : said.split('\n')) {
        QVERIFY2(validUtf8(line), line.constData());
        QVERIFY2(!hasControlCharacter(line), line.constData());
        QVERIFY2(!QString::fromUtf8(line).contains(QChar(0x2028)), line.constData());
        QVERIFY2(!QString::fromUtf8(line).contains(QChar(0x202E)), line.constData());
    }
}
#endif

void TestEchoedText::oneLineIsBounded() {
    // Every byte escaped is four: the cut comes early enough that the mark fits too.
    const std::string line = safetext::oneLine(std::string(120 * 1024, '\x1b'));
    QVERIFY2(line.size() <= safetext::kMaxLineBytes, std::to_string(line.size()).c_str());
    QVERIFY(line.size() > safetext::kMaxLineBytes - 8);
    QVERIFY(line.ends_with("\\x1b..."));
    QCOMPARE(safetext::oneLine("quotes \"stay\""), std::string("quotes \"stay\""));
    QCOMPARE(safetext::oneLine(std::string(4096, 'a')), std::string(4096, 'a'));
    QCOMPARE(safetext::oneLine(std::string(4097, 'a')), std::string(4093, 'a') + "...");
}

QTEST_GUILESS_MAIN(TestEchoedText)
#include "test_echoed_text.moc"
