// SPDX-License-Identifier: MIT
// Opening the same pseudo-terminal again and again as an ordinary user, who meets the
// exclusive flag that root passes: in one process, in a later process, and after a process
// that ended with the port still open. A pseudo-terminal's state lives as long as its other
// end (here the test, on a desktop the simulator), not as long as the program that opened it.
#include "ordinaryuser.h"
#include "pty.h"

#include <QCoreApplication>
#include <QTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

class TestReopen : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void threeRoundsInOneProcess();
    void laterProcessesOpenAgain();
    void processThatEndedWithThePortOpenLeavesItFree();
    void flagLeftByAnotherProgramIsExplained();

private:
    struct Run {
        QByteArray out, err;
    };
    Run probe(const QStringList &extra = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOS_COM5", QString::fromStdString(m_pty->slave()));
        env.remove("TARVOS_TRACE");
        p.setProcessEnvironment(env);
        startAsOrdinaryUser(p, QCoreApplication::applicationDirPath() + "/tarvos_probe",
                            QStringList{"COM5:9600,N,8,1"} + extra);
        if (!p.waitForFinished(10000))
            p.kill();
        return {p.readAllStandardOutput(), p.readAllStandardError()};
    }
    Pty *m_pty = nullptr;
};

void TestReopen::init() {
    if (!ordinaryUserMayRun(QCoreApplication::applicationDirPath() + "/tarvos_probe"))
        QSKIP("no ordinary user may run the probe here (a build tree only root may enter)");
    m_pty = new Pty;
    QVERIFY(m_pty->ok());
    // The device is the user's, as the simulator's pseudo-terminal is.
    if (runsAsAnotherUser())
        QCOMPARE(::chown(m_pty->slave().c_str(), ordinaryUser(), gid_t(-1)), 0);
}

void TestReopen::cleanup() {
    delete m_pty;
    m_pty = nullptr;
}

void TestReopen::threeRoundsInOneProcess() {
    const Run r = probe({"3"});
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.out, QByteArray("OPENCOM -> 1\nOPENCOM -> 1\nOPENCOM -> 1\n"));
}

void TestReopen::laterProcessesOpenAgain() {
    for (int i = 0; i < 3; ++i) {
        const Run r = probe();
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QCOMPARE(r.out, QByteArray("OPENCOM -> 1\n"));
    }
}

void TestReopen::processThatEndedWithThePortOpenLeavesItFree() {
    const Run crashed = probe({"--exit-while-open"});
    QCOMPARE(crashed.out, QByteArray("OPENCOM -> 1\n"));
    const Run r = probe();
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QCOMPARE(r.out, QByteArray("OPENCOM -> 1\n"));
}

// A program that set the exclusive flag and ended (an earlier version of this library): the
// user is told what to restart, not to close a program that is not there.
void TestReopen::flagLeftByAnotherProgramIsExplained() {
    const int fd = ::open(m_pty->slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::ioctl(fd, TIOCEXCL), 0);
    ::close(fd);
    const Run r = probe();
    QCOMPARE(r.out, QByteArray("OPENCOM -> 0\n"));
    QVERIFY2(r.err.contains(": held exclusively, by a program not to be seen here or by one that "
                            "ended without closing it; close that program, or restart the "
                            "program at the pseudo-terminal's other end (such as tiny13-sim)\n"),
             r.err.constData());
    QCOMPARE(r.err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(TestReopen)
#include "test_reopen.moc"
