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
    Pty pty;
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
    // The DTR pulse (two pauses of 100 ms) comes before the start bytes...
    QVERIFY(received[0].second - start >= 199);
    // ...and 18 reaches the board at least 2 ms after 1 had left the library.
    const double oneSent = firstAt(readLogLines(trace), "SENDBYTE 1");
    QVERIFY(oneSent > 0);
    QVERIFY2(received[2].second - oneSent >= 2.0,
             qPrintable(QString::number(received[2].second - oneSent)));
}

QTEST_GUILESS_MAIN(TestStartupPty)
#include "test_startup_pty.moc"
