// SPDX-License-Identifier: MIT
// The whole panel in-process: Form1, the loader, the real serial library, and tiny13-sim with
// fixed readings at 9600-baud line speed.
#include "module1.h"
#include "panelonsim.h"

#include <QApplication>

class TestE2eSim : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void openComTicksAndPwmBetweenTicks();
};

void TestE2eSim::openComTicksAndPwmBetweenTicks() {
    PanelOnSim panel;
    QVERIFY(panel.ready());
    SimProcess &sim = panel.sim;
    Form1 &form = panel.form;
    auto *pwm = panel.pwm();

    panel.pressOpenCom();
    QCOMPARE(QString::fromStdString(Module1::libraryPath()),
             QCoreApplication::applicationDirPath() + "/libtarvos.so");
    QVERIFY(panel.waitForTexts(reference::kTexts, 3000));
    QCOMPARE(panel.bar()->width(), reference::kBarPixels);

    // PWM changes at odd moments while the timer runs.
    pwm->setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(700);
        QTest::keyClick(pwm, Qt::Key_Right);
    }
    QTest::qWait(1300);
    form.close();
    QVERIFY(QTest::qWaitFor([&] { return sim.log().last().event == "hangup"; }, 3000));

    const QList<int> in = sim.bytesIn();
    QVERIFY(in.size() >= 3);
    QCOMPARE(in.mid(0, 3), (QList<int>{17, 1, 18}));
    const QStringList events = sim.events();
    QVERIFY(events.contains("start"));

    // Walk the line: every tick is 56, 57, 249, 249 without a break, every 64 has its setting.
    int ticks = 0;
    QList<int> settings;
    for (int i = 3; i < in.size();) {
        if (in[i] == 56) {
            QCOMPARE(in.mid(i, 4), (QList<int>{56, 57, 249, 249}));
            ++ticks;
            i += 4;
        } else if (in[i] == 64) {
            QVERIFY(i + 1 < in.size());
            settings << in[i + 1];
            i += 2;
        } else {
            QFAIL(qPrintable(QString("unexpected byte %1 at %2").arg(in[i]).arg(i)));
        }
    }
    QCOMPARE(settings, (QList<int>{2, 3, 4}));
    QVERIFY(ticks >= 3);
    // Each tick's replies reached the board's log in full: 10 bytes out per tick.
    int out = 0;
    for (const auto &e : events)
        out += e.startsWith("out 0x") ? 1 : 0;
    QCOMPARE(out, ticks * 10);
}

QTEST_MAIN(TestE2eSim)
#include "test_e2e_sim.moc"
