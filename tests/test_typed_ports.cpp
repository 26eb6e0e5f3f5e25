// SPDX-License-Identifier: MIT
// Texts typed into the port number box: only a legal port number opens a device. Run under
// strace by typed_ports.sh, which checks that no other file or device was opened.
#include "form1.h"
#include "messageboxcloser.h"
#include "pty.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Puts each text into the form's port box, clicks the button and checks for one of two outcomes:
// the start bytes arrive at the pseudo-terminal, or the one expected message box appears.
// initTestCase() maps COM3 to that pseudo-terminal through the environment before a form exists.
// The same board serves every row, so bytes from a wrongly accepted text would show up there.
class TestTypedPorts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void typedText_data();
    void typedText();

private:
    Pty m_board;
};

void TestTypedPorts::initTestCase() {
    QVERIFY(m_board.ok());
    qputenv("TARVOS_COM3", QByteArray::fromStdString(m_board.slave()));
}

void TestTypedPorts::typedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opens");
    QTest::newRow("legal 3") << "3" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("trailing blank") << "3 " << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("256") << "256" << false;
    QTest::newRow("99999") << "99999" << false;
    QTest::newRow("negative") << "-1" << false;
    QTest::newRow("own baud rate") << "3:115200" << false;
    QTest::newRow("relative path") << "1/../../tmp/x" << false;
    QTest::newRow("absolute path") << "/dev/ttyS0" << false;
    // This is the very path COM3 stands for, so only the number may reach it, not its name.
    QTest::newRow("device of COM3") << QString::fromStdString(m_board.slave()) << false;
    QTest::newRow("very long") << QString(20000, QLatin1Char('1')) << false;
    // Unicode counts U+0663 here and U+FF13 below as decimal digits, and U+4E09 is a numeral; none
    // may pass for an ASCII 3.
    QTest::newRow("Arabic-Indic three") << QString::fromUtf8("\xd9\xa3") << false;
    QTest::newRow("CJK three") << QString::fromUtf8("\xe4\xb8\x89") << false;
    QTest::newRow("full-width three") << QString::fromUtf8("\xef\xbc\x93") << false;
    // Code that took this as a C string would stop at the NUL and see only the settings before it.
    QTest::newRow("NUL then own settings")
        << QStringLiteral("3:115200,E,7,2") + QChar(0) + QStringLiteral("x") << false;
}

void TestTypedPorts::typedText() {
    QFETCH(QString, text);
    QFETCH(bool, opens);
    Form1 form;
    form.show();
    auto *text1 = form.findChild<QLineEdit *>("Text1");
    // setText() cuts a text at the maximum length; 32767 leaves room for the longest row, 20000
    // characters, and the comparison below proves that nothing was lost.
    text1->setMaxLength(32767);
    text1->setText(text);
    QCOMPARE(text1->text(), text);

    // Must exist before the click, since a modal message box would keep mouseClick() from
    // returning.
    auto closer = std::make_unique<MessageBoxCloser>();
    QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    const bool message = closer->texts() == QStringList{"Schnittstelle nicht verfügbar"};
    closer.reset();
    form.close();

    QCOMPARE(message, !opens);
    // The board sees the start bytes only through a port that opened.
    QCOMPARE(m_board.read(3, std::chrono::milliseconds(100)),
             opens ? QByteArray("\x11\x01\x12") : QByteArray());
}

QTEST_MAIN(TestTypedPorts)
#include "test_typed_ports.moc"
