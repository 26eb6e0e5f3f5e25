// SPDX-License-Identifier: MIT
// The trace never blocks a library call and never fails silently: each case runs
// tarvos_probe with TARVOS_TRACE naming it.
#include "loglines.h"
#include "pty.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Runs the probe program as a child process for each case and judges the trace by the child's
// exit, standard output and standard error. probe() does the running and returns a Run. The
// data-driven test first prepares a path that cannot serve as a trace, while the other two pass
// standard error and a plain file. A new process per case is needed because the trace is opened
// once per process.
class TestTrace : public QObject {
    Q_OBJECT
private slots:
    void unusableTraceIsReportedOnceAndNeverWaited_data();
    void unusableTraceIsReportedOnceAndNeverWaited();
    void standardErrorStillWorks();
    void fileGetsEveryCall();

private:
    // finished stays false after a time-out; out and err then hold what the probe wrote before it
    // was killed.
    struct Run {
        bool finished = false;
        QByteArray out, err;
    };
    Run probe(const QString &trace) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TARVOS_TRACE", trace);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/tarvos_probe", {"COM:9600,N,8,1"});
        Run r;
        // A trace that blocked would keep the probe at its first call for good.
        r.finished = p.waitForFinished(10000);
        // The second wait lets the killed child end and its last output arrive before the reads
        // below; r.finished keeps the first wait's result.
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        return r;
    }
    // Shared by all rows and tests, so each needs a file name of its own; the rows use their kind.
    QTemporaryDir m_dir;
};

void TestTrace::unusableTraceIsReportedOnceAndNeverWaited_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("why");
    QTest::newRow("FIFO without a reader") << "fifo" << QByteArray("No such device or address");
    QTest::newRow("folder that does not exist") << "missing" << QByteArray("No such file");
    QTest::newRow("a directory") << "directory" << QByteArray("Is a directory");
    // The text would reach the board as commands.
    QTest::newRow("a serial line") << "terminal" << QByteArray("is a character device");
    QTest::newRow("the null device") << "null" << QByteArray("is a character device");
    // Not followed: as root, a link that another user put there would name any file.
    QTest::newRow("a link to a file") << "link" << QByteArray("is a symbolic link");
    QTest::newRow("a dangling link") << "dangling" << QByteArray("is a symbolic link");
}

void TestTrace::unusableTraceIsReportedOnceAndNeverWaited() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, why);
    QString path = m_dir.path() + "/" + kind;
    const QString target = m_dir.path() + "/target-of-" + kind;
    Pty pty;
    if (kind == "fifo")
        QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    else if (kind == "missing")
        path += "/no/trace.log";
    else if (kind == "terminal")
        path = QString::fromStdString(pty.slave());
    else if (kind == "null")
        path = "/dev/null";
    else if (kind == "link" || kind == "dangling") {
        // The target starts empty, so a size of 0 after the run shows that nothing was written
        // through the link.
        if (kind == "link")
            QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(target, path));
    } else
        QVERIFY(QDir().mkdir(path));
    const Run r = probe(path);
    if (kind == "terminal")
        QCOMPARE(pty.read(1, std::chrono::milliseconds(100)), QByteArray());
    if (kind == "link")
        QCOMPARE(QFileInfo(target).size(), 0);
    // Opening for writing with creation through a dangling link would create its target.
    if (kind == "dangling")
        QVERIFY(!QFile::exists(target));
    QVERIFY2(r.finished, "the probe hung on its trace");
    QCOMPARE(r.out, QByteArray("OPENCOM -> 0\n"));
    // One line about the trace (beside the open failure's own), naming it and why.
    QCOMPARE(r.err.count("TARVOS_TRACE=\"" + path.toLocal8Bit() + '"'), 1);
    QVERIFY2(r.err.contains(why), r.err.constData());
    // The probe makes eight traced calls, as fileGetsEveryCall() lists them, so a report for each
    // call would exceed two lines.
    QCOMPARE(r.err.count('\n'), 2);
}

// Here the trace and the probe's own messages share one stream, hence the searches for single
// lines instead of a comparison of the whole text.
void TestTrace::standardErrorStillWorks() {
    const Run r = probe("/dev/stderr");
    QVERIFY(r.finished);
    QVERIFY2(r.err.contains(" OPENCOM \"COM:9600,N,8,1\" -> 0\n"), r.err.constData());
    QVERIFY(r.err.contains(" CLOSECOM\n"));
    QVERIFY(!r.err.contains("TARVOS_TRACE"));
}

void TestTrace::fileGetsEveryCall() {
    const QString path = m_dir.path() + "/trace.log";
    const Run r = probe(path);
    QVERIFY(r.finished);
    QStringList events;
    // Only the event is compared, since the time in each line differs from run to run; the order
    // of the calls counts.
    for (const LogLine &l : readLogLines(path))
        events << l.event;
    QCOMPARE(events,
             (QStringList{"CLOSECOM", "OPENCOM \"COM:9600,N,8,1\" -> 0", "TIMEOUTS 300", "TIMEINIT",
                          "DTR 1", "RTS 1", "SENDBYTE 17 -> no port", "CLOSECOM"}));
}

QTEST_GUILESS_MAIN(TestTrace)
#include "test_trace.moc"
