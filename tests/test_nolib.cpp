// SPDX-License-Identifier: MIT
// The panel with the serial library missing from every place the loader looks: this program
// lives in a folder of its own, and the library path is empty.
#include "form1.h"
#include "messageboxcloser.h"
#include "module1.h"
#include "stderrcapture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TestNoLib : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void missingLibraryIsReportedOnceAndHarmless();
};

void TestNoLib::initTestCase() {
#ifndef Q_OS_WIN
    if (QFile::exists(QStringLiteral(TINY13_LIBDIR "/libtarvos.so")))
        QSKIP("the library is installed on this machine, so it cannot be missing");
#endif
}

void TestNoLib::missingLibraryIsReportedOnceAndHarmless() {
    QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel"));
    StderrCapture capture;

    auto form = std::make_unique<Form1>();
    form->show();
    auto closer = std::make_unique<MessageBoxCloser>();
    QTest::mouseClick(form->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    const QStringList messages = closer->texts();
    const QStringList plain = closer->reasons();
    const QStringList reasons = closer->details();
    closer.reset();
    // Ticks run with no library: the readings are those of a silent board, at once.
    auto *text5 = form->findChild<QLineEdit *>("Text5");
    QVERIFY(QTest::qWaitFor([&] { return !text5->text().isEmpty(); }, 3000));
    QCOMPARE(text5->text(), QStringLiteral("-257 kHz"));
    QVERIFY(form->close());
    form.reset();

    const QByteArray said = capture.finish();

    QCOMPARE(messages, QStringList(2, QStringLiteral("Schnittstelle nicht verfügbar")));
    QVERIFY(Module1::libraryPath().empty());
    QCOMPARE(said.count('\n'), 1);
    // The box says in German that the library is missing, and in its details where the panel
    // looked, in the system's words, as standard error does.
#ifdef Q_OS_WIN
    QCOMPARE(plain, QStringList(2, QStringLiteral("Die Bibliothek tarvos.dll fehlt im Ordner des "
                                                  "Programms. Installieren oder entpacken Sie das "
                                                  "Programm neu.")));
#else
    QCOMPARE(plain, QStringList(2, QStringLiteral("Die Bibliothek libtarvos.so für die serielle "
                                                  "Schnittstelle fehlt. Installieren Sie das "
                                                  "Programm neu.")));
#endif
    QCOMPARE(reasons.size(), 2);
    QCOMPARE(reasons[0], reasons[1]);
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    QVERIFY2(reasons[0].contains(folder), qPrintable(reasons[0]));
    QVERIFY(said.contains(reasons[0].toLocal8Bit()));
#ifdef Q_OS_WIN
    QVERIFY2(reasons[0].contains("tarvos.dll not found in the folder of test_nolib.exe"),
             qPrintable(reasons[0]));
    QVERIFY(!reasons[0].contains("LD_LIBRARY_PATH"));
#else
    QCOMPARE(said.count("libtarvos.so not found"), 1);
    QVERIFY(said.contains("LD_LIBRARY_PATH"));
    QVERIFY(reasons[0].contains("LD_LIBRARY_PATH"));
#endif
}

QTEST_MAIN(TestNoLib)
#include "test_nolib.moc"
