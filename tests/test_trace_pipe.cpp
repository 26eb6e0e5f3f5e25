// SPDX-License-Identifier: MIT
// A trace into a pipe whose reader goes away (TARVOS_TRACE=/dev/stdout ... | head): the
// library must not die of SIGPIPE in its host, must say once that the trace is dropped, and
// must leave the host's own handling of SIGPIPE as it was. In one process of its own, since
// the trace is opened once per process.
#include "stderrcapture.h"
#include "tarvos.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

class TestTracePipe : public QObject {
    Q_OBJECT
private slots:
    void readerThatLeavesEndsTheTraceNotTheHost();
};

void TestTracePipe::readerThatLeavesEndsTheTraceNotTheHost() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray fifo = (dir.path() + "/fifo").toLocal8Bit();
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    qputenv("TARVOS_TRACE", fifo);
    // As a plain host has it (Qt Test puts a crash reporter there).
    std::signal(SIGPIPE, SIG_DFL);

    StderrCapture capture;
    TIMEOUTS(100); // opens the trace and writes its line
    pollfd p{reader, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 5000), 1);
    char line[256];
    const ssize_t n = ::read(reader, line, sizeof line);
    QVERIFY(n > 0);
    QVERIFY(QByteArray(line, int(n)).contains(" TIMEOUTS 100\n"));
    ::close(reader);
    // Each would raise SIGPIPE, and its default ends this process.
    for (int i = 0; i < 3; ++i) {
        TIMEOUTS(200);
        CLOSECOM();
    }
    const QByteArray err = capture.finish();
    QCOMPARE(err.count('\n'), 1);
    QVERIFY2(err.startsWith("tarvos: the trace TARVOS_TRACE=\"" + fifo + "\" cannot be written: " +
                            std::strerror(EPIPE) + "; trace lines are dropped\n"),
             err.constData());

    // The host's handling is as it was: the default action, not blocked, none left pending.
    struct sigaction action {};
    QCOMPARE(::sigaction(SIGPIPE, nullptr, &action), 0);
    QVERIFY(action.sa_handler == SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    QCOMPARE(::pthread_sigmask(SIG_BLOCK, nullptr, &set), 0);
    QVERIFY(!sigismember(&set, SIGPIPE));
    sigemptyset(&set);
    QCOMPARE(::sigpending(&set), 0);
    QVERIFY(!sigismember(&set, SIGPIPE));
}

QTEST_GUILESS_MAIN(TestTracePipe)
#include "test_trace_pipe.moc"
