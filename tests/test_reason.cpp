// SPDX-License-Identifier: MIT
// The reason beneath "Schnittstelle nicht verfügbar", as the real library gives it: a port that
// is not there, texts that are no port number. Built against the stand-in of an older library
// without LASTERROR (TINY13_WITHOUT_LASTERROR), the same box shows no reason and all else runs
// as before.
#include "form1.h"
#include "messageboxcloser.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#ifdef TINY13_WITHOUT_LASTERROR
#include "fake_tarvos.h"
#endif

class TestReason : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel")); }
    void reasonBeneathTheMessage_data();
    void reasonBeneathTheMessage();
};

void TestReason::reasonBeneathTheMessage_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("said");
#ifdef TINY13_WITHOUT_LASTERROR
    QTest::newRow("older library") << "3" << QStringList();
#else
#ifdef Q_OS_WIN
    QTest::newRow("no such port") << "200"
                                  << QStringList{"cannot open COM200: no such port",
                                                 "Device Manager", "Ports (COM & LPT)"};
#else
    QTest::newRow("no such port") << "200" << QStringList{"cannot open COM200", "/dev/ttyS199"};
#endif
    QTest::newRow("letters") << "abc"
                             << QStringList{"\"COMabc:9600,N,8,1\" is not a port setting",
                                            "\"abc\" is not a port number from 1 to 255"};
    QTest::newRow("zero") << "0" << QStringList{"\"0\" is not a port number from 1 to 255"};
    QTest::newRow("empty") << "" << QStringList{"no port number after COM"};
#endif
}

void TestReason::reasonBeneathTheMessage() {
    QFETCH(QString, typed);
    QFETCH(QStringList, said);
#ifdef TINY13_WITHOUT_LASTERROR
    fake::reset();
    fake::setOpenResult(0);
    fake::setOpenReason("a reason the older library cannot give");
#endif
    Form1 form;
    form.show();
    form.findChild<QLineEdit *>("Text1")->setText(typed);
    MessageBoxCloser closer;
    QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QTRY_COMPARE(closer.texts(), QStringList{"Schnittstelle nicht verfügbar"});
    QCOMPARE(closer.titles(), QStringList{"Tiny13 Panel"});
    QCOMPARE(closer.buttonCounts(), QList<qsizetype>{1});
    const QString reason = closer.reasons().value(0);
    if (said.isEmpty())
        QCOMPARE(reason, QString());
    for (const QString &words : said)
        QVERIFY2(reason.contains(words), qPrintable(reason));
    QVERIFY2(!reason.contains(QLatin1Char('\n')), qPrintable(reason));
#ifdef TINY13_WITHOUT_LASTERROR
    // The rest of the sequence ran all the same.
    const std::vector<std::string> calls = fake::calls();
    QVERIFY(!calls.empty());
    QCOMPARE(calls.back(), std::string("SENDBYTE 18"));
#endif
}

QTEST_MAIN(TestReason)
#include "test_reason.moc"
