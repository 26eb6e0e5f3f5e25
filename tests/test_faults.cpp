// SPDX-License-Identifier: MIT
// The panel when the board, the adapter or the line misbehave, with the real serial library and
// tiny13-sim.
#include "clocks.h"
#include "form1.h"
#include "loglines.h"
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

#include <atomic>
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

// The bytes that the board has sent so far.
int sentBytes(const SimProcess &sim) {
    int n = 0;
    for (const QString &e : sim.events())
        n += e.startsWith("out 0x") && !e.endsWith("lost");
    return n;
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The library reads TARVOS_TRACE once, at its first call.
        m_trace = m_traceDir.path() + "/trace.log";
        qputenv("TARVOS_TRACE", m_trace.toLocal8Bit());
    }
    void cleanup() { Module1::CLOSECOM(); }
    void simulatorVanishesMidTick();
    void silentBoard();
    void strayAndMissingBytes_data();
    void strayAndMissingBytes();
    void slowAdapterIsSlowerNotWrong();

private:
    QTemporaryDir m_traceDir;
    QString m_trace;
};

void TestFaults::simulatorVanishesMidTick() {
    QTemporaryDir dir;
    const QString link = dir.path() + "/board";
    qputenv("TARVOS_COM3", link.toLocal8Bit());
    // A board that never answers leaves every read of the tick waiting for its 300 ms; on a
    // slow line (300 baud: 33 ms a byte) the command byte is logged a good while after the
    // read has started waiting.
    auto sim =
        std::make_unique<SimProcess>(QStringList{"--link", link, "--baud", "300", "--silent"});

    Form1 form;
    form.show();
    auto *text5 = form.findChild<QLineEdit *>("Text5");
    auto *command1 = form.findChild<QPushButton *>("Command1");
    QTest::mouseClick(command1, Qt::LeftButton);

    // The tick blocks this thread, so the board is killed from another one the moment the
    // simulator's log shows the tick's first command.
    std::atomic<double> killedAt{0};
    std::thread killer([&] {
        for (const double giveUp = steadyMs() + 5000; steadyMs() < giveUp;) {
            if (sim->bytesIn().contains(0x38)) {
                killedAt = steadyMs();
                sim->killNow();
                return;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    const bool tickEnded = QTest::qWaitFor([&] { return text5->text() == "-257 kHz"; }, 8000);
    killer.join();
    QVERIFY2(killedAt > 0, "the first tick's command never reached the board");
    QVERIFY(tickEnded);

    // The read that was waiting when the board went gives up at once with -1, long before its
    // time-out, and closes the port (the rest of the tick's reads find no port).
    const QList<LogLine> calls = readLogLines(m_trace);
    qsizetype i = 0;
    while (i < calls.size() && calls[i].ms < killedAt)
        ++i;
    QVERIFY(i > 0 && i + 1 < calls.size());
    QCOMPARE(calls[i - 1].event, QStringLiteral("SENDBYTE 56"));
    QCOMPARE(calls[i].event, QStringLiteral("READBYTE -> -1"));
    const double took = calls[i].ms - killedAt;
    qInfo("the waiting read returned %.2f ms after the hang-up", took);
    QVERIFY2(took < 150,
             qPrintable(QString("the read returned %1 ms after the hang-up").arg(took)));
    QCOMPARE(calls[i + 1].event, QStringLiteral("READBYTE -> -1"));
    QVERIFY(calls[i + 1].ms - calls[i].ms < 50);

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
    QTest::addColumn<int>("change"); // bytes added to or taken from each faulty reply
    QTest::newRow("stray byte every 7th reply") << QStringList{"--stray", "7"} << 7 << 1;
    QTest::newRow("reply cut short every 6th") << QStringList{"--cut", "6"} << 6 << -1;
}

void TestFaults::strayAndMissingBytes() {
    QFETCH(QStringList, fault);
    QFETCH(int, every);
    QFETCH(int, change);
    SimProcess sim(reference::kSimArgs + fault);
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    bool failed = false;
    openPortAndStartBoard(
        "3", [&] { failed = true; }, [] {});
    QVERIFY(!failed);

    int faulty = 0, checked = 0, sent = 0;
    std::int16_t adc3value = 0;
    const int replySizes[] = {2, 2, 3, 3}; // ADC2, ADC3, frequency twice
    for (int tick = 0; tick < 12; ++tick) {
        const TickTexts t = runTick(1, adc3value);
        // Replies 4 * tick + 1 to 4 * tick + 4 belong to this tick.
        bool hit = false;
        for (int r = 4 * tick + 1; r <= 4 * tick + 4; ++r) {
            hit |= r % every == 0;
            sent += replySizes[(r - 1) % 4] + (r % every == 0 ? change : 0);
        }
        if (hit) {
            ++faulty;
        } else {
            ++checked;
            QVERIFY2(t == reference::kTexts,
                     qPrintable(QString("tick %1: %2").arg(tick).arg(t.joined())));
        }
        // Between two ticks the board sends the rest of its reply, a stray byte too, which the
        // next tick's CLEARBUFFER must drop: wait until the board's log has it.
        QVERIFY(QTest::qWaitFor([&] { return sentBytes(sim) >= sent; }, 3000));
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
