// The opening sequence through the loader and the real library, found beside this program,
// with a pseudo-terminal as the board.
#include "module1.h"
#include "portopening.h"
#include "pty.h"

#include <QTest>

#include <atomic>
#include <thread>

using Clock = std::chrono::steady_clock;

class TestStartupPty : public QObject {
    Q_OBJECT
private slots:
    void boardReceivesStartBytesWithPause();
};

void TestStartupPty::boardReceivesStartBytesWithPause() {
    Pty pty;
    QVERIFY(pty.ok());
    qputenv("TARVOS_COM3", QByteArray::fromStdString(pty.slave()));

    std::vector<std::pair<char, Clock::time_point>> received;
    std::atomic<bool> done{false};
    std::thread board([&] {
        while (!done || received.size() < 3) {
            const QByteArray b = pty.read(1, std::chrono::milliseconds(20));
            for (char c : b)
                received.emplace_back(c, Clock::now());
            if (done && b.isEmpty())
                break;
        }
    });

    bool failed = false;
    bool timerOn = false;
    const auto start = Clock::now();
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
    using ms = std::chrono::duration<double, std::milli>;
    // The DTR pulse (two pauses of 100 ms) comes before the start bytes...
    QVERIFY(ms(received[0].second - start).count() >= 199);
    // ...and the board gets a pause between 1 and 18.
    QVERIFY2(ms(received[2].second - received[1].second).count() >= 1.0,
             qPrintable(QString::number(ms(received[2].second - received[1].second).count())));
}

QTEST_GUILESS_MAIN(TestStartupPty)
#include "test_startup_pty.moc"
