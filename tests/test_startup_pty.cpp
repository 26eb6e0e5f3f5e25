// SPDX-License-Identifier: MIT
// The opening sequence through the loader and the real library, found beside this program,
// with a pseudo-terminal as the board.
#include "clocks.h"
#include "loglines.h"
#include "module1.h"
#include "portopening.h"
#include "pty.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

class TestStartupPty : public QObject {
    Q_OBJECT
private slots:
    void boardReceivesStartBytesWithPause();
};

void TestStartupPty::boardReceivesStartBytesWithPause() {
    QTemporaryDir dir;
    const QString trace = dir.path() + "/trace.log";
    qputenv("TARVOS_TRACE", trace.toLocal8Bit());
    // Every round must show at least the pauses asked for; the quickest of several rounds, the
    // one the machine's load delayed least, shows that they are not longer.
    constexpr int kRounds = 8;
    double quickestPulse = 1e9, quickestPause = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        Pty pty; // a board of its own each round
        QVERIFY(pty.ok());
        qputenv("TARVOS_COM3", QByteArray::fromStdString(pty.slave()));

        std::vector<std::pair<char, double>> received;
        std::atomic<bool> done{false};
        std::thread board([&] {
            while (!done || received.size() < 3) {
                const QByteArray b = pty.read(1, std::chrono::milliseconds(20));
                for (char c : b)
                    received.emplace_back(c, steadyMs());
                if (done && b.isEmpty())
                    break;
            }
        });

        bool failed = false;
        bool timerOn = false;
        const double start = steadyMs();
        openPortAndStartBoard(
            "3", [&] { failed = true; }, [&] { timerOn = true; });
        done = true;
        board.join();
        Module1::CLOSECOM();

        QVERIFY(!Module1::libraryPath().empty());
        QVERIFY(!failed);
        QVERIFY(timerOn);
        QCOMPARE(received.size(), std::size_t(3));
        QCOMPARE(received[0].first, char(17));
        QCOMPARE(received[1].first, char(1));
        QCOMPARE(received[2].first, char(18));
        // The DTR pulse (two pauses of 100 ms) comes between the open and the start bytes...
        double opened = -1, oneSent = -1;
        for (const LogLine &l : readLogLines(trace)) {
            if (l.ms >= start && l.event.startsWith("OPENCOM "))
                opened = l.ms;
            if (l.ms >= start && l.event == "SENDBYTE 1")
                oneSent = l.ms;
        }
        QVERIFY(opened > 0 && oneSent > 0);
        const double pulse = received[0].second - opened;
        QVERIFY2(pulse >= 199, qPrintable(QString::number(pulse)));
        // ...and 18 reaches the board at least 2 ms after 1 had left the library.
        const double pause = received[2].second - oneSent;
        QVERIFY2(pause >= 2.0, qPrintable(QString::number(pause)));
        quickestPulse = std::min(quickestPulse, pulse);
        quickestPause = std::min(quickestPause, pause);
    }
    qInfo("quickest of %d rounds: DTR pulse %.1f ms, pause %.2f ms", kRounds, quickestPulse,
          quickestPause);
    // One of the pulse's pauses doubled would make it 300 ms, a doubled pause 4 ms.
    QVERIFY2(quickestPulse < 260, qPrintable(QString::number(quickestPulse)));
    QVERIFY2(quickestPause < 3.5, qPrintable(QString::number(quickestPause)));
}

QTEST_GUILESS_MAIN(TestStartupPty)
#include "test_startup_pty.moc"
