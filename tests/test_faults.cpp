// SPDX-License-Identifier: MIT
// The panel when the board, the adapter or the line misbehave, with the real serial library and
// tiny13-sim.
#include "clocks.h"
#include "form1.h"
#include "measurementcycle.h"
#include "module1.h"
#include "panelonsim.h"
#include "portopening.h"
#include "simprocess.h"
#include "ticks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <thread>

using namespace std::chrono_literals;

namespace {

// The longest the event loop stays blocked while `span` passes.
qint64 longestStall(std::chrono::milliseconds span) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    while (clock.elapsed() < span.count()) {
        QTest::qWait(20);
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    }
    return worst;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanup() { Module1::CLOSECOM(); }
    void simulatorVanishesMidTick();
    void silentBoard();
    void strayAndMissingBytes_data();
    void strayAndMissingBytes();
    void slowAdapterIsSlowerNotWrong();
};

void TestFaults::simulatorVanishesMidTick() {
    QTemporaryDir dir;
    const QString link = dir.path() + "/board";
    qputenv("TARVOS_COM3", link.toLocal8Bit());
    // A slow line (300 baud: 33 ms a byte) makes a tick last about half a second.
    auto sim = std::make_unique<SimProcess>(
        QStringList{"--link", link, "--baud", "300", "--adc2", "1023", "--freq", "1234"});

    Form1 form;
    form.show();
    auto *text5 = form.findChild<QLineEdit *>("Text5");
    auto *command1 = form.findChild<QPushButton *>("Command1");
    QTest::mouseClick(command1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return text5->text() == " 1234 kHz"; }, 5000));

    // Kill the board as the next tick starts asking.
    const int asked = sim->bytesIn().count(56);
    QVERIFY(QTest::qWaitFor([&] { return sim->bytesIn().count(56) > asked; }, 3000));
    sim->kill();

    // The panel keeps running, its ticks come back at once, and it does not spin.
    const double cpuBefore = cpuSeconds();
    const qint64 stall = longestStall(3500ms);
    const double cpu = cpuSeconds() - cpuBefore;
    QVERIFY2(stall < 700, qPrintable(QString("event loop blocked for %1 ms").arg(stall)));
    QVERIFY2(cpu < 0.5, qPrintable(QString("%1 s of CPU in 3.5 s").arg(cpu)));
    QVERIFY(form.isVisible());
    QCOMPARE(text5->text(), QStringLiteral("-257 kHz")); // ticks with no port read -1

    // A new board under the same name and a press of "Open COM" bring live readings back.
    sim = std::make_unique<SimProcess>(QStringList{"--link", link, "--freq", "4321"});
    QVERIFY(!sim->device().isEmpty());
    QTest::mouseClick(command1, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return text5->text() == " 4321 kHz"; }, 5000));
    form.close();
}

void TestFaults::silentBoard() {
    PanelOnSim panel({"--silent"});
    QVERIFY(panel.ready());
    Form1 &form = panel.form;
    panel.pressOpenCom();
    // Ten reads of 300 ms each give up with -1: readings of -1 * 256 - 1.
    QVERIFY(panel.waitForTexts({" -1.26 V   ", " -1.26 V   ", "-257 kHz"}, 8000));
    QCOMPARE(panel.bar()->width(), 0);

    // A close asked for in the middle of a tick waits at most for the rest of that tick. The
    // request comes from outside the blocked event loop, as the window system's does.
    QElapsedTimer clock;
    std::thread user([&] {
        std::this_thread::sleep_for(1500ms);
        clock.start();
        QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    });
    QVERIFY(QTest::qWaitFor([&] { return !form.isVisible(); }, 8000));
    user.join();
    QVERIFY2(clock.elapsed() < 3300, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(panel.sim.bytesIn().contains(56));
}

void TestFaults::strayAndMissingBytes_data() {
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<int>("every");
    QTest::newRow("stray byte every 7th reply") << QStringList{"--stray", "7"} << 7;
    QTest::newRow("reply cut short every 6th") << QStringList{"--cut", "6"} << 6;
}

void TestFaults::strayAndMissingBytes() {
    QFETCH(QStringList, fault);
    QFETCH(int, every);
    SimProcess sim(reference::kSimArgs + fault);
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    bool failed = false;
    openPortAndStartBoard(
        "3", [&] { failed = true; }, [] {});
    QVERIFY(!failed);

    int faulty = 0, checked = 0;
    std::int16_t adc3value = 0;
    for (int tick = 0; tick < 12; ++tick) {
        const TickTexts t = runTick(1, adc3value);
        // Replies 4 * tick + 1 to 4 * tick + 4 belong to this tick.
        bool hit = false;
        for (int r = 4 * tick + 1; r <= 4 * tick + 4; ++r)
            hit |= r % every == 0;
        if (hit) {
            ++faulty;
        } else {
            ++checked;
            QVERIFY2(t == reference::kTexts,
                     qPrintable(QString("tick %1: %2").arg(tick).arg(t.joined())));
        }
        QTest::qWait(20); // the pause between two ticks, in which a stray byte lands
    }
    QVERIFY(faulty >= 4);
    QVERIFY(checked >= 4);
}

void TestFaults::slowAdapterIsSlowerNotWrong() {
    // An FTDI adapter at its default: reply bytes wait for a 16 ms latency timer.
    SimProcess sim(reference::kSimArgs + QStringList{"--latency-ms", "16"});
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    bool failed = false;
    openPortAndStartBoard(
        "3", [&] { failed = true; }, [] {});
    QVERIFY(!failed);
    std::int16_t adc3value = 0;
    for (int tick = 0; tick < 5; ++tick) {
        const TickTexts t = runTick(1, adc3value);
        QVERIFY2(t == reference::kTexts,
                 qPrintable(QString("tick %1: %2").arg(tick).arg(t.joined())));
    }
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
