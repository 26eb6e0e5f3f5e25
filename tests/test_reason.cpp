// SPDX-License-Identifier: MIT
// The reason beneath "Schnittstelle nicht verfügbar", as the real library gives it: in plain
// German first, the library's English line in the box's details. A port that is not there, one
// that another program holds, a map line that was skipped, texts that are no port number.
// Built against the stand-in of an older library without LASTERROR and LASTREASON
// (TINY13_WITHOUT_LASTERROR), the box says only that the port does not open, and all else runs
// as before.
#include "environment.h"
#include "form1.h"
#include "messageboxcloser.h"
#include "stderrcapture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef TINY13_WITHOUT_LASTERROR
#include "fake_tarvos.h"
#endif
#ifndef Q_OS_WIN
#include "pty.h"
#endif

#include <memory>

namespace {

// What stands around the port before "Open COM" is pressed.
enum class Setup { Nothing, PortHeldByAnotherProgram, BadMapLine };

} // namespace

class TestReason : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel")); }
    void reasonBeneathTheMessage_data();
    void reasonBeneathTheMessage();
};

void TestReason::reasonBeneathTheMessage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QStringList>("technical");
    const int nothing = int(Setup::Nothing);
    const QString onlyTheNumber =
        QStringLiteral("»%1« ist keine Schnittstellennummer von 1 bis 255. Bitte nur die "
                       "Nummer eingeben, z. B. 3.");
#ifdef TINY13_WITHOUT_LASTERROR
    QTest::newRow("older library")
        << "3" << nothing << "COM3 lässt sich nicht öffnen." << QStringList();
#else
    const QString absent = QStringLiteral("An COM200 ist kein Gerät angeschlossen. Stecken Sie "
                                          "den USB-Adapter ein oder wählen Sie eine andere "
                                          "Nummer.");
#ifdef Q_OS_WIN
    QTest::newRow("no such port") << "200" << nothing << absent
                                  << QStringList{"cannot open COM200: no such port",
                                                 "Device Manager", "Ports (COM & LPT)"};
    QTest::newRow("map line skipped")
        << "4" << int(Setup::BadMapLine)
        << "Die Zeile 2 für COM4 in der Portliste %1 ist fehlerhaft und wurde übersprungen. "
           "Berichtigen Sie diese Zeile."
        << QStringList{"cannot open COM4: its line %1:2 was skipped: the device of COM4 must "
                       "be a COM port (COM5), a device path (\\\\.\\COM5) or sim"};
#else
    QTest::newRow("no such port") << "200" << nothing << absent
                                  << QStringList{"cannot open COM200", "/dev/ttyS199"};
    QTest::newRow("port in use") << "7" << int(Setup::PortHeldByAnotherProgram)
                                 << "COM7 wird von »sleep« benutzt. Schließen Sie das Programm."
                                 << QStringList{"cannot open COM7",
                                                "in use by another program: sleep (process "};
    QTest::newRow("map line skipped")
        << "4" << int(Setup::BadMapLine)
        << "Die Zeile 2 für COM4 in der Portliste %1 ist fehlerhaft und wurde übersprungen. "
           "Berichtigen Sie diese Zeile."
        << QStringList{"cannot open COM4: its line %1:2 was skipped: the device of COM4 must "
                       "be an absolute path or sim"};
#endif
    QTest::newRow("COM3 as Windows shows it")
        << "COM3" << nothing << "Bitte nur die Nummer eingeben, z. B. 3 statt COM3."
        << QStringList{"\"COMCOM3:9600,N,8,1\" is not a port setting",
                       "\"COM3\" is not a port number from 1 to 255"};
    QTest::newRow("com12 in small letters")
        << " com12" << nothing << "Bitte nur die Nummer eingeben, z. B. 12 statt COM12."
        << QStringList{"\" com12\" is not a port number from 1 to 255"};
    QTest::newRow("letters") << "abc" << nothing << onlyTheNumber.arg("abc")
                             << QStringList{"\"COMabc:9600,N,8,1\" is not a port setting",
                                            "\"abc\" is not a port number from 1 to 255"};
    QTest::newRow("zero") << "0" << nothing << onlyTheNumber.arg("0")
                          << QStringList{"\"0\" is not a port number from 1 to 255"};
    QTest::newRow("more than the port")
        << "3:19200" << nothing << onlyTheNumber.arg("3:19200")
        << QStringList{"\"COM3:19200:9600,N,8,1\" is not a port setting"};
    QTest::newRow("empty") << "" << nothing
                           << "Es ist keine Schnittstellennummer eingetragen. Bitte die Nummer "
                              "eingeben, z. B. 3."
                           << QStringList{"no port number after COM"};
#endif
}

void TestReason::reasonBeneathTheMessage() {
    QFETCH(QString, typed);
    QFETCH(int, setup);
    QFETCH(QString, plain);
    QFETCH(QStringList, technical);
#ifdef TINY13_WITHOUT_LASTERROR
    fake::reset();
    fake::setOpenResult(0);
    fake::setOpenReason("a reason the older library cannot give");
#endif
    QTemporaryDir here;
    QVERIFY(here.isValid());
#ifdef Q_OS_WIN
    // The machine's map in a folder of the test's own: the prefix's own maps name no port of
    // these rows.
    const QString map = QDir::toNativeSeparators(here.filePath(QStringLiteral("ports.txt")));
    setVariable("TARVOS_SYSTEM_PORTS", map);
#else
    // The user's map in a folder of the test's own, so the machine's maps play no part.
    const QString map = here.filePath(QStringLiteral("tarvos/ports"));
    setVariable("XDG_CONFIG_HOME", here.path());
    setVariable("TARVOS_SYSTEM_PORTS", here.filePath(QStringLiteral("none")));
#endif
    plain = plain.arg(map);
    for (QString &words : technical)
        words = words.arg(map);
    if (setup == int(Setup::BadMapLine)) {
        QVERIFY(QDir().mkpath(QFileInfo(map).path()));
        QFile file(map);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# the board\nCOM4 = ttyUSB0\n");
    }
    const auto forgetMap = qScopeGuard([] {
        setVariable("XDG_CONFIG_HOME", QString());
        setVariable("TARVOS_SYSTEM_PORTS", QString());
    });
#ifndef Q_OS_WIN
    std::unique_ptr<Pty> pty;
    QProcess holder;
    if (setup == int(Setup::PortHeldByAnotherProgram)) {
        pty = std::make_unique<Pty>();
        QVERIFY(pty->ok());
        // A program that holds the port without a lock, as a forgotten terminal program does.
        holder.setStandardInputFile(QString::fromStdString(pty->slave()));
        holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        QVERIFY(holder.waitForStarted());
        qputenv("TARVOS_COM7", pty->slave().c_str());
    }
    const auto cleanUp = qScopeGuard([&] {
        qunsetenv("TARVOS_COM7");
        holder.kill();
        holder.waitForFinished();
    });
#endif
    Form1 form;
    form.show();
    form.findChild<QLineEdit *>("Text1")->setText(typed);
    MessageBoxCloser closer;
    StderrCapture capture;
    QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QTRY_COMPARE(closer.texts(), QStringList{"Schnittstelle nicht verfügbar"});
    // Windows' text mode ends its lines with CR LF.
    const QByteArray said = capture.finish().replace("\r\n", "\n");
    QCOMPARE(closer.titles(), QStringList{"Tiny13 Panel"});
    // One answer, OK; the details bring their own toggle.
    QCOMPARE(closer.answerCounts(), QList<qsizetype>{1});
    QCOMPARE(closer.buttonCounts(), QList<qsizetype>{technical.isEmpty() ? 1 : 2});
    QCOMPARE(closer.reasons().value(0), plain);
    const QString details = closer.details().value(0);
    if (technical.isEmpty())
        QCOMPARE(details, QString());
    for (const QString &words : technical)
        QVERIFY2(details.contains(words), qPrintable(details));
    QVERIFY2(!details.contains(QLatin1Char('\n')), qPrintable(details));
    // The same line on standard error, for a terminal and the journal.
    if (!technical.isEmpty())
        QVERIFY2(said.contains("tarvos: " + details.toUtf8() + "\n"), said.constData());
#ifdef TINY13_WITHOUT_LASTERROR
    // The rest of the sequence ran all the same.
    const std::vector<std::string> calls = fake::calls();
    QVERIFY(!calls.empty());
    QCOMPARE(calls.back(), std::string("SENDBYTE 18"));
#endif
}

QTEST_MAIN(TestReason)
#include "test_reason.moc"
