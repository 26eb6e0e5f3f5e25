// SPDX-License-Identifier: MIT
#include "fake_tarvos.h"
#include "form1.h"
#include "messageboxcloser.h"
#include "ticks.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <memory>

using Calls = std::vector<std::string>;

// Drives a real Form1 with simulated key and mouse input on top of the fake serial library, and
// checks both what the widgets show and which library calls were made, in which order. Each test,
// and each row of a data-driven one, gets a reset fake and a newly built, exposed form, which is
// destroyed afterwards. A test that needs readings queues the board's replies first, presses "Open
// COM", and then lets the event loop run until the form's timer delivers a tick. Nothing is
// measured without that press, because the timer is off until then.
class TestForm1 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The expected readouts use a decimal point, so the locale is fixed here instead of being
        // taken from the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // failedOpenShowsMessageAndStartsTimer expects this name as the title of the message box.
        QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel"));
    }
    void init();
    void cleanup();

    void layoutAndStartState();
    void noTickBeforeFirstPress();
    void openComAndFirstTick_data();
    void openComAndFirstTick();
    void barWidthOnScreen_data();
    void barWidthOnScreen();
    void everyTickIsMeasured();
    void pwmScrollBarSendsTheSetting();
    void pwmAtMaximum();
    void pwmDragSendsOnceOnRelease();
    void sensitivityOnlyUpdatesItsLabel();
    void failedOpenShowsMessageAndStartsTimer();
    void ticksRunWhileMessageBoxIsOpen();
    void secondPressKeepsTheTimersRhythm();
    void closingWithoutPressClosesThePort();
    void tabOrder();
    void accessibleNames_data();
    void accessibleNames();
    void windowHasItsIcon();
    void focusedScrollBarShowsIt();
    void enterOnOpenComPressesIt();

private:
    // Callers use the result without a check, so a name that is not found ends the whole run
    // through qFatal instead of handing back a null pointer.
    template <typename T> T *child(const char *name) {
        auto *w = m_form->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no child %s", name);
        return w;
    }
    QString text(const char *name) { return child<QLineEdit>(name)->text(); }
    QString caption(const char *name) { return child<QLabel>(name)->text(); }
    void pressOpenCom() { QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton); }
    // Returns true as soon as the box's text differs from `before`. The default is the two spaces
    // Text2 starts with, so without arguments this detects only the first tick of a new form. 3000
    // ms leaves room for two intervals of 1100 ms.
    bool waitForTick(const char *box = "Text2", const QString &before = QStringLiteral("  ")) {
        return QTest::qWaitFor([&] { return text(box) != before; }, 3000);
    }

    std::unique_ptr<Form1> m_form;
};

void TestForm1::init() {
    // The reset comes before the new form is built, so that calls, queued replies and a failing
    // open result left by the previous test cannot reach this one. Several tests compare the
    // complete call list and need it to start empty.
    fake::reset();
    m_form = std::make_unique<Form1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestForm1::cleanup() {
    // The timer is a child of the form and goes with it, so no tick of this form can run into the
    // next test.
    m_form.reset();
}

void TestForm1::layoutAndStartState() {
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Tiny13, AD und PWM neu"));
    // At 15 twips a pixel, 6825 / 15 = 455 and 3840 / 15 = 256.
    QCOMPARE(m_form->size(), QSize(455, 256)); // 6825 x 3840 twips
    // Equal limits keep the user from resizing the window.
    QCOMPARE(m_form->minimumSize(), m_form->maximumSize());
    QCOMPARE(child<QWidget>("Shape1")->geometry(), QRect(268, 92, 167, 33));
    // The bar starts one pixel inside the frame of Shape1: 268 + 1 = 269 and 92 + 1 = 93. The
    // tests of the bar rely on this left edge and on the width of 2.
    QCOMPARE(child<QWidget>("Shape2")->geometry(), QRect(269, 93, 2, 32));
    QCOMPARE(child<QWidget>("Line2")->geometry(), QRect(310, 92, 1, 32));
    QCOMPARE(child<QWidget>("HScroll1")->geometry(), QRect(58, 152, 132, 25));
    QCOMPARE(child<QWidget>("Text1")->geometry(), QRect(187, 201, 17, 24));

    // waitForTick takes these two spaces as the sign that no tick has come yet.
    QCOMPARE(text("Text2"), QStringLiteral("  "));
    QCOMPARE(text("Text3"), QString());
    QCOMPARE(text("Text5"), QString());
    QCOMPARE(text("Text1"), QStringLiteral("3"));
    // The start captions have no leading space; those written after a change do, as in " 2".
    QCOMPARE(caption("Label5"), QStringLiteral("1"));
    QCOMPARE(caption("Label6"), QStringLiteral("1"));
    QCOMPARE(child<QPushButton>("Command1")->text(), QStringLiteral("Open COM"));

    auto *pwm = child<QScrollBar>("HScroll1");
    auto *sens = child<QScrollBar>("HScroll2");
    QCOMPARE(pwm->minimum(), 1);
    QCOMPARE(pwm->maximum(), 248);
    QCOMPARE(sens->maximum(), 50);
    QCOMPARE(pwm->value(), 1);
    QCOMPARE(pwm->pageStep(), 1);
    QCOMPARE(sens->singleStep(), 1);

    auto *timer = child<QTimer>("Timer1");
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->intervalAsDuration(), std::chrono::milliseconds(1100));
    // Qt's default coarse timer may be off by 5 %, which would be 55 ms here.
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
}

void TestForm1::noTickBeforeFirstPress() {
    // Longer than the interval of 1100 ms, so a timer already running at the start would have
    // fired by now.
    QTest::qWait(1400);
    QCOMPARE(fake::calls(), Calls{});
    QCOMPARE(text("Text2"), QStringLiteral("  "));
    QCOMPARE(text("Text3"), QString());
    QCOMPARE(text("Text5"), QString());
}

void TestForm1::openComAndFirstTick_data() {
    QTest::addColumn<ReadoutCase>("c");
    for (const ReadoutCase &c : kReadoutCases)
        QTest::newRow(c.name) << c;
}

void TestForm1::openComAndFirstTick() {
    QFETCH(ReadoutCase, c);
    // Set before the press so that the first tick already calculates with it.
    child<QScrollBar>("HScroll2")->setValue(c.sensitivity);
    fake::queueReplies(tickReplies(c.adc2, c.adc3, c.freq));
    pressOpenCom();
    QVERIFY(child<QTimer>("Timer1")->isActive());
    // Text1 still holds its start value 3, hence COM3.
    QCOMPARE(fake::calls().front(), std::string("OPENCOM COM3:9600,N,8,1"));
    QVERIFY(waitForTick());
    QCOMPARE(text("Text2"), c.texts.text2);
    QCOMPARE(text("Text3"), c.texts.text3);
    QCOMPARE(text("Text5"), c.texts.text5);
    // A bar that keeps its width stays at the layout's 30 twips.
    QCOMPARE(child<QWidget>("Shape2")->width(), c.barPixels);
    QCOMPARE(child<QWidget>("Shape2")->x(), 269);
    // The start of a readout stays in view.
    QCOMPARE(child<QLineEdit>("Text3")->cursorPosition(), 0);
    // The press logs its own opening calls first, so only the end of the list is compared with one
    // tick. Both iterators must come from the same vector, which is why the list is copied once.
    const Calls calls = fake::calls();
    const Calls tail(calls.end() - static_cast<long>(kTickCalls.size()), calls.end());
    QCOMPARE(tail, kTickCalls);
}

void TestForm1::barWidthOnScreen_data() {
    // Worked out by hand, apart from the readout cases: ADC3 times the sensitivity, 2.4 twips a
    // count, 15 twips a pixel, rounded to the nearest pixel; at 2505 counts and above (the
    // frame's width in twips) the bar keeps the layout's 2 pixels.
    QTest::addColumn<int>("adc3");
    QTest::addColumn<int>("sensitivity");
    QTest::addColumn<int>("pixels");
    QTest::newRow("1 x 1: 0.16 px") << 1 << 1 << 0;
    // This row and the next lie on either side of half a pixel: 3 * 2.4 / 15 = 0.48 rounds to 0, 4
    // * 2.4 / 15 = 0.64 rounds to 1.
    QTest::newRow("3 x 1: 0.48 px") << 3 << 1 << 0;
    QTest::newRow("4 x 1: 0.64 px") << 4 << 1 << 1;
    QTest::newRow("10 x 3: 4.8 px") << 10 << 3 << 5;
    QTest::newRow("13 x 7: 14.56 px") << 13 << 7 << 15;
    QTest::newRow("3 x 50: 24 px") << 3 << 50 << 24;
    QTest::newRow("50 x 10: 80 px") << 50 << 10 << 80;
    QTest::newRow("1252 x 2: 400.64 px") << 1252 << 2 << 401;
    // The last count at which the bar still follows the reading: the limit is 167 pixels * 15 =
    // 2505, and it applies to the product, as 501 x 5 in the next row shows.
    QTest::newRow("2504 x 1: 400.64 px") << 2504 << 1 << 401;
    QTest::newRow("501 x 5: 2505 counts, kept") << 501 << 5 << 2;
    QTest::newRow("1000 x 3: 3000 counts, kept") << 1000 << 3 << 2;
}

void TestForm1::barWidthOnScreen() {
    QFETCH(int, adc3);
    QFETCH(int, sensitivity);
    QFETCH(int, pixels);
    child<QScrollBar>("HScroll2")->setValue(sensitivity);
    // An ADC2 of 0 is enough for waitForTick, since its readout also replaces the two spaces.
    fake::queueReplies(tickReplies(0, adc3, 0));
    pressOpenCom();
    QVERIFY(waitForTick());
    QCOMPARE(child<QWidget>("Shape2")->width(), pixels);
    QCOMPARE(child<QWidget>("Shape2")->x(), 269);
}

void TestForm1::everyTickIsMeasured() {
    struct Measured {
        TickReadings readings;
        std::optional<int> pwm;
        QString text5; // as it stood at the hand-over
    };
    std::vector<Measured> got;
    connect(m_form.get(), &Form1::measured, this,
            [&](const TickReadings &r, std::optional<int> pwm) {
                got.push_back({r, pwm, text("Text5")});
            });
    // A full tick before any PWM setting, then a silent board after one.
    fake::queueReplies(tickReplies(1023, 512, 1234));
    pressOpenCom();
    QVERIFY(QTest::qWaitFor([&] { return got.size() == 1; }, 3000));
    auto *pwm = child<QScrollBar>("HScroll1");
    pwm->setFocus();
    QTest::keyClick(pwm, Qt::Key_Right);
    // The first tick has used up the queued replies, so this one gets no bytes and must report all
    // three readings as missing, not as numbers made from -1.
    QVERIFY(QTest::qWaitFor([&] { return got.size() == 2; }, 3000));

    QCOMPARE(got[0].readings.adc2, std::optional<std::int32_t>(1023));
    QCOMPARE(got[0].readings.adc3, std::optional<std::int32_t>(512));
    QCOMPARE(got[0].readings.freq, std::optional<std::int32_t>(1234));
    // The scroll bar stands at 1, but that value was never sent, so it does not count as a
    // setting.
    QCOMPARE(got[0].pwm, std::nullopt);
    QCOMPARE(got[0].text5, QStringLiteral(" 1234 kHz")); // the readouts come first
    QCOMPARE(got[1].readings.adc2, std::nullopt);
    QCOMPARE(got[1].readings.adc3, std::nullopt);
    QCOMPARE(got[1].readings.freq, std::nullopt);
    QCOMPARE(got[1].pwm, std::optional(2));
}

void TestForm1::pwmScrollBarSendsTheSetting() {
    auto *pwm = child<QScrollBar>("HScroll1");
    QString labelWhileSending;
    // The order of sending and labelling cannot be seen afterwards, so the caption is read at the
    // moment the value byte goes out.
    fake::setObserver([&](const std::string &call) {
        if (call == "SENDBYTE 2")
            labelWhileSending = caption("Label5");
    });
    pwm->setFocus();
    QTest::keyClick(pwm, Qt::Key_Right);
    QCOMPARE(pwm->value(), 2);
    // The setting is sent even though "Open COM" was never pressed: the command byte 64 first,
    // then the new value.
    QCOMPARE(fake::calls(), (Calls{"RTS 1", "SENDBYTE 64", "SENDBYTE 2"}));
    QCOMPARE(labelWhileSending, QStringLiteral("1")); // the setting goes out before the label
    QCOMPARE(caption("Label5"), QStringLiteral(" 2"));
}

void TestForm1::pwmAtMaximum() {
    auto *pwm = child<QScrollBar>("HScroll1");
    pwm->setFocus();
    // End jumps from 1 to 248 in one change, so a single setting goes out, with no values in
    // between.
    QTest::keyClick(pwm, Qt::Key_End);
    QCOMPARE(fake::calls(), (Calls{"RTS 1", "SENDBYTE 64", "SENDBYTE 248"}));
    QCOMPARE(caption("Label5"), QStringLiteral(" 248"));
    QTest::keyClick(pwm, Qt::Key_Right); // already at the end: no change, nothing sent
    QCOMPARE(fake::calls().size(), std::size_t(3));
}

void TestForm1::pwmDragSendsOnceOnRelease() {
    auto *pwm = child<QScrollBar>("HScroll1");
    // The thumb sits at the left end, just right of the arrow button.
    const QPoint thumb(pwm->height() + 4, pwm->height() / 2);
    QTest::mousePress(pwm, Qt::LeftButton, {}, thumb);
    // Twelve moves with the button held down; a bar that sent while being dragged would fill the
    // call list checked below.
    for (int dx = 5; dx <= 60; dx += 5)
        QTest::mouseMove(pwm, thumb + QPoint(dx, 0));
    QCOMPARE(fake::calls(), Calls{});
    QTest::mouseRelease(pwm, Qt::LeftButton, {}, thumb + QPoint(60, 0));
    QVERIFY(pwm->value() > 1);
    // Where the thumb lands depends on the style's geometry, so the expected byte is taken from
    // the bar itself.
    const std::string setting = "SENDBYTE " + std::to_string(pwm->value());
    QCOMPARE(fake::calls(), (Calls{"RTS 1", "SENDBYTE 64", setting}));
}

void TestForm1::sensitivityOnlyUpdatesItsLabel() {
    auto *sens = child<QScrollBar>("HScroll2");
    sens->setFocus();
    QTest::keyClick(sens, Qt::Key_End);
    QCOMPARE(caption("Label6"), QStringLiteral(" 50"));
    QCOMPARE(fake::calls(), Calls{});
    fake::queueReplies(tickReplies(0, 512, 0));
    pressOpenCom();
    QVERIFY(waitForTick());
    // 512 * 5 / 1023 = 2.5024 V, times 50 gives 125.12. Rounding to 2.50 before multiplying would
    // give 125.00, so rounding has to come last.
    QCOMPARE(text("Text3"), QStringLiteral(" 125.12 V   "));
}

void TestForm1::failedOpenShowsMessageAndStartsTimer() {
    fake::setOpenResult(0);
    // Said as plain text: what a user typed may look like markup.
    const QString reason = QStringLiteral("cannot open COM3: <b>Jörg</b>'s adapter is gone");
    fake::setOpenReason(reason.toStdString());
    MessageBoxCloser closer;
    // The press returns only once the message box has been answered, so the closer must exist
    // before it.
    pressOpenCom();
    QCOMPARE(closer.boxes().size(), 1);
    const MessageBoxCloser::Box &box = closer.boxes().front();
    QCOMPARE(box.text, QStringLiteral("Schnittstelle nicht verfügbar"));
    // A library that names no kind: a plain sentence, its own line in the details.
    QCOMPARE(box.reason, QStringLiteral("COM3 lässt sich nicht öffnen."));
    QCOMPARE(box.details, reason);
    QCOMPARE(box.reasonFormat, Qt::PlainText);
    QCOMPARE(box.title, QStringLiteral("Tiny13 Panel"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.answerCount, 1);
    QVERIFY(!box.okHasIcon);
    // A failed open does not end the sequence: the timer runs and the start commands are still
    // sent, up to the last one.
    QVERIFY(child<QTimer>("Timer1")->isActive());
    const Calls calls = fake::calls();
    QCOMPARE(calls.back(), std::string("SENDBYTE 18"));
}

void TestForm1::ticksRunWhileMessageBoxIsOpen() {
    pressOpenCom(); // the timer is on from here
    fake::setOpenResult(0);
    fake::queueReplies(tickReplies(512, 0, 0));
    // The message box stays open past one tick.
    MessageBoxCloser closer(std::chrono::milliseconds(1500));
    // Marks where the second press begins, so that the calls of the first can be left out.
    const std::size_t before = fake::calls().size();
    pressOpenCom();
    QCOMPARE(closer.boxes().size(), 1);
    const Calls calls = fake::calls();
    Calls second(calls.begin() + static_cast<long>(before), calls.end());
    // OPENCOM, then whole ticks, then the rest of the sequence from TIMEOUTS on.
    QCOMPARE(second.front(), std::string("OPENCOM COM3:9600,N,8,1"));
    const auto timeouts = std::find(second.begin(), second.end(), "TIMEOUTS 300");
    QVERIFY(timeouts != second.end());
    const Calls between(second.begin() + 1, timeouts);
    QVERIFY(!between.empty());
    // How many ticks fit in while the box is open depends on the machine, so only a whole number
    // of them is required. A remainder would mean that the opening sequence had cut into a tick.
    QCOMPARE(between.size() % kTickCalls.size(), std::size_t(0));
    QCOMPARE(Calls(between.begin(), between.begin() + static_cast<long>(kTickCalls.size())),
             kTickCalls);
    QCOMPARE(text("Text2"), QStringLiteral(" 2.50 V   "));
}

void TestForm1::secondPressKeepsTheTimersRhythm() {
    pressOpenCom();
    auto *timer = child<QTimer>("Timer1");
    QTest::qWait(700);
    QVERIFY(timer->isActive());
    const int before = timer->remainingTime();
    pressOpenCom();
    const int after = timer->remainingTime();
    // The tick due 1100 ms after the first press still comes then, not 1100 ms after this one:
    // the press (with the stand-in's pauses that do not wait) takes only a little of it.
    QVERIFY(timer->isActive());
    // With about 400 ms left before the press, anything from just above 100 to 400 passes. A
    // restarted timer would show about 1100 and fail.
    QVERIFY2(before > 0 && after >= 0 && after <= before && before - after < 300,
             qPrintable(QString("%1 ms left before the press, %2 after").arg(before).arg(after)));
}

void TestForm1::closingWithoutPressClosesThePort() {
    QVERIFY(m_form->close());
    // Closing releases the port whether or not it was opened, and does so exactly once.
    QCOMPARE(fake::calls(), Calls{"CLOSECOM"});
}

void TestForm1::tabOrder() {
    // Without an active window focusWidget() returns null, and the lines below use it unchecked.
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QStringList order{QApplication::focusWidget()->objectName()};
    // There are seven controls, so the seventh Tab must lead back to Text2 and close the circle.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"Text2", "HScroll1", "Command1", "Text1", "Text3", "Text5",
                                 "HScroll2", "Text2"}));
}

void TestForm1::accessibleNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("Text2") << "Text2"
                           << "ADC2";
    QTest::newRow("Text3") << "Text3"
                           << "ADC3";
    QTest::newRow("Text5") << "Text5"
                           << "Frequenz";
    QTest::newRow("HScroll1") << "HScroll1"
                              << "PWM";
    QTest::newRow("HScroll2") << "HScroll2"
                              << "Empfindlichkeit der Anzeige";
    QTest::newRow("Text1") << "Text1"
                           << "COM-Nummer";
    QTest::newRow("Command1") << "Command1"
                              << "Open COM";
}

void TestForm1::accessibleNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    QAccessibleInterface *a =
        QAccessible::queryAccessibleInterface(child<QWidget>(control.toLatin1().constData()));
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), name);
}

void TestForm1::windowHasItsIcon() {
    const QIcon icon = m_form->windowIcon();
    QVERIFY(!icon.isNull());
    // A QIcon made from a file that cannot be read is still not null, so only the available sizes
    // prove that the image was loaded.
    QVERIFY(icon.availableSizes().contains(QSize(256, 256)));
}

void TestForm1::focusedScrollBarShowsIt() {
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    auto *pwm = child<QScrollBar>("HScroll1");
    // Moves the focus away first, so that the two pictures differ in nothing but the focus.
    child<QLineEdit>("Text2")->setFocus();
    const QImage without = pwm->grab().toImage();
    pwm->setFocus();
    QVERIFY(pwm->hasFocus());
    const QImage with = pwm->grab().toImage();
    QVERIFY(with != without);
}

void TestForm1::enterOnOpenComPressesIt() {
    QApplication::setActiveWindow(m_form.get());
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    auto *button = child<QPushButton>("Command1");
    button->setFocus();
    // A QPushButton reacts to Space by itself, but to Return only if it is a default or
    // auto-default button or the form handles the key.
    QTest::keyClick(button, Qt::Key_Return);
    // Also guards the next line: front() on an empty list would be undefined.
    QTRY_VERIFY(!fake::calls().empty());
    QCOMPARE(fake::calls().front(), std::string("OPENCOM COM3:9600,N,8,1"));
}

// The form consists of widgets, so this needs the main function that creates a QApplication; the
// guiless one would not do.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
