// SPDX-License-Identifier: MIT
// tiny13-panel's command line, as a user meets it on a machine without a desktop: --help and
// --version answer and exit 0, an unknown option names itself and exits 2, all without a
// display; Qt's own options pass; without options the program goes for its window as before.
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

void TestCommandLine::answersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: anything but 0 and 2
    QTest::addColumn<QString>("out");  // what standard output begins with
    QTest::addColumn<QString>("err");  // standard error, whole; for -1: a part of it
    const QString usage = QStringLiteral("usage: tiny13-panel [--history]\n");
    const QString version = QStringLiteral("tiny13-panel " TINY13_VERSION "\n");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << usage << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << usage << "";
    QTest::newRow("--help after --history")
        << QStringList{"--history", "--help"} << 0 << usage << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << version << "";
    QTest::newRow("Qt's options pass")
        << QStringList{"-style", "fusion", "--reverse", "--version"} << 0 << version << "";
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate"} << 2 << ""
        << "tiny13-panel: unknown option \"--frobnicate\"; try tiny13-panel --help\n";
    QTest::newRow("an argument") << QStringList{"board.csv"} << 2 << ""
                                 << "tiny13-panel: unexpected argument \"board.csv\"; try "
                                    "tiny13-panel --help\n";
    QTest::newRow("Qt's option without its value")
        << QStringList{"-platform"} << 2 << ""
        << "tiny13-panel: \"-platform\" needs a value; try tiny13-panel --help\n";
    QTest::newRow("an option made to fool a terminal")
        << QStringList{"--\x1b]0;x\a" + QString(100, QLatin1Char('y'))} << 2 << ""
        << "tiny13-panel: unknown option \"--\\x1b]0;x\\x07" + QString(52, QLatin1Char('y')) +
               "\"...; try tiny13-panel --help\n";
    // Without options it is the program it always was: it asks for its window, and here
    // there is no display to give one.
    QTest::newRow("no options") << QStringList{} << -1 << ""
                                << "could not connect to display";
}

void TestCommandLine::answersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess panel;
    panel.setProcessEnvironment(env);
    panel.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tiny13-panel"),
                arguments);
    QVERIFY(panel.waitForFinished(20000));
    const QString said = QString::fromUtf8(panel.readAllStandardOutput());
    const QString complained = QString::fromUtf8(panel.readAllStandardError());
    if (exitCode == -1) {
        QVERIFY2(panel.exitStatus() == QProcess::CrashExit ||
                     (panel.exitCode() != 0 && panel.exitCode() != 2),
                 qPrintable(complained));
        QVERIFY2(complained.contains(err), qPrintable(complained));
        QCOMPARE(said, QString());
        return;
    }
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), exitCode);
    if (out.isEmpty())
        QCOMPARE(said, QString());
    else
        QVERIFY2(said.startsWith(out), qPrintable(said));
    QCOMPARE(complained, err);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
