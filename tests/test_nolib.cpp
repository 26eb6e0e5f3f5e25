// The panel with the serial library missing from every place the loader looks: this program
// lives in a folder of its own, and the library path is empty.
#include "form1.h"
#include "module1.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

class TestNoLib : public QObject {
    Q_OBJECT
private slots:
    void missingLibraryIsReportedOnceAndHarmless();
};

void TestNoLib::missingLibraryIsReportedOnceAndHarmless() {
    if (QFile::exists(QStringLiteral(TINY13_LIBDIR "/libtarvos.so")))
        QSKIP("the library is installed on this machine, so it cannot be missing");
    QTemporaryDir dir;
    const QByteArray errPath = (dir.path() + "/stderr").toLocal8Bit();
    fflush(stderr);
    const int saved = ::dup(2);
    const int fd = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);

    auto form = std::make_unique<Form1>();
    form->show();
    int messages = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            messages += box->text() == QStringLiteral("Schnittstelle nicht verfügbar");
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(20);
    QTest::mouseClick(form->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>("Command1"), Qt::LeftButton);
    closer.stop();
    // Ticks run with no library: the readings are those of a silent board, at once.
    auto *text5 = form->findChild<QLineEdit *>("Text5");
    QVERIFY(QTest::qWaitFor([&] { return !text5->text().isEmpty(); }, 3000));
    QCOMPARE(text5->text(), QStringLiteral("-257 kHz"));
    QVERIFY(form->close());
    form.reset();

    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QFile err(QString::fromLocal8Bit(errPath));
    QVERIFY(err.open(QIODevice::ReadOnly));
    const QByteArray said = err.readAll();

    QCOMPARE(messages, 2);
    QVERIFY(Module1::libraryPath().empty());
    QCOMPARE(said.count("libtarvos.so not found"), 1);
    QCOMPARE(said.count('\n'), 1);
    QVERIFY(said.contains("LD_LIBRARY_PATH"));
}

QTEST_MAIN(TestNoLib)
#include "test_nolib.moc"
