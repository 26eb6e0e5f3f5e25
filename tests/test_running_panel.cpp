// SPDX-License-Identifier: MIT
// Two starts of "Verlauf" at the same moment, on a display where no panel runs: exactly one of
// them becomes the panel (listens), the other has it show its history. Each start is a process
// of its own (this program again, with --claim), and both are let go at once by one closed pipe.
#include "runningpanel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The descriptor on which the starts wait for their go: its other end closing.
constexpr int kGoFd = 3;
constexpr int kRounds = 20;

// What a start says of its claim: "Listening" (it is the panel), "Asked" (it reached the one
// that is), or anything else.
const char *claimName(RunningPanel::Claim claim) {
    if (claim == RunningPanel::Claim::Listening)
        return "Listening";
    return claim == RunningPanel::Claim::Asked ? "Asked" : "Alone";
}

void say(const char *line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// One start: ready, then at the go the panel's claim with the history asked for, its result on
// a line; a start that became the panel serves requests until its standard input closes.
int claimOnce(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    RunningPanel running;
    QObject::connect(&running, &RunningPanel::historyRequested, [] { say("history"); });
    say("ready");
    char byte = 0;
    while (::read(kGoFd, &byte, 1) > 0) {
    }
    const RunningPanel::Claim claim = running.claim(QStringLiteral("xcb"), true);
    say(claimName(claim));
    if (claim != RunningPanel::Claim::Listening)
        return 0;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

// Waits up to 15 s for `process` to have written one of `lines` as a line of its own, and gives
// the first it wrote (empty: none); all it wrote is in `out`.
QByteArray waitForLine(QProcess &process, QByteArray &out, const QList<QByteArray> &lines) {
    QDeadlineTimer deadline(15000);
    for (;;) {
        out += process.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n'))
            if (lines.contains(line))
                return line;
        if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime())))
            return {};
    }
}

} // namespace

class TestRunningPanel : public QObject {
    Q_OBJECT
private slots:
    void twoStartsAtOnceMakeOnePanel();
};

void TestRunningPanel::twoStartsAtOnceMakeOnePanel() {
    for (int round = 1; round <= kRounds; ++round) {
        QTemporaryDir runtime; // the user's runtime folder, 0700: the socket and its lock
        QVERIFY(runtime.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":42"));
        int go[2];
        QVERIFY(::pipe2(go, O_CLOEXEC) == 0);
        std::unique_ptr<QProcess> starts[2];
        QByteArray out[2];
        for (int i = 0; i < 2; ++i) {
            starts[i] = std::make_unique<QProcess>();
            QProcess &p = *starts[i];
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.setChildProcessModifier([read = go[0]] { ::dup2(read, kGoFd); });
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--claim")});
        }
        ::close(go[0]);
        for (int i = 0; i < 2; ++i)
            QVERIFY2(!waitForLine(*starts[i], out[i], {"ready"}).isEmpty(), out[i].constData());
        ::close(go[1]); // both at once

        QByteArray claims[2];
        for (int i = 0; i < 2; ++i)
            claims[i] = waitForLine(*starts[i], out[i], {"Listening", "Asked", "Alone"});
        const QString said = QStringLiteral("round %1: the starts said \"%2\" and \"%3\"")
                                 .arg(round)
                                 .arg(QString::fromLatin1(out[0]).simplified(),
                                      QString::fromLatin1(out[1]).simplified());
        QVERIFY2(!(claims[0] == "Listening" && claims[1] == "Listening"),
                 qPrintable(said + QStringLiteral(": both became the panel (the start lock not "
                                                  "taken)")));
        QVERIFY2(claims[0] == "Listening" || claims[1] == "Listening",
                 qPrintable(said + QStringLiteral(": neither became the panel")));
        const int panel = claims[0] == "Listening" ? 0 : 1;
        QVERIFY2(claims[1 - panel] == "Asked",
                 qPrintable(said + QStringLiteral(": the other did not reach the panel")));
        QVERIFY2(!waitForLine(*starts[panel], out[panel], {"history"}).isEmpty(),
                 qPrintable(said + QStringLiteral(": the panel did not show its history")));
        for (auto &p : starts) {
            p->closeWriteChannel();
            QVERIFY(p->waitForFinished(10000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
    }
}

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "--claim") == 0)
        return claimOnce(argc, argv);
    QCoreApplication app(argc, argv);
    TestRunningPanel test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_running_panel.moc"
