// SPDX-License-Identifier: MIT
// "Aufzeichnung öffnen…" at disk speed: a week's recording (and one across a change to summer
// time) read back by the panel's reader, beside pandas' read_csv and Python's csv module on the
// same file in the same run, and a plain loop that only reads the bytes and counts the lines.
// Usage: bench_reading [--quick] [--keep FOLDER]
#include "historycsv.h"
#include "recordingreader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWeekTicks = 549'818; // 7 days at 1100 ms

// A week of ticks as the sessions benchmark makes them: ADC2 on a slow sine, ADC3 a ramp, the
// sensitivity changed every 5,000 ticks, the PWM every 300, the board silent for 300 ticks in
// every 100,000; written as the recording writes them.
QByteArray week(const QDateTime &start, const QTimeZone &zone) {
    QByteArray bytes = historycsv::fileStart();
    bytes.reserve(qsizetype(kWeekTicks) * 112);
    HistoryTick t;
    for (int i = 0; i < kWeekTicks; ++i) {
        t.sessionMs = std::int64_t(i) * 1100 + (i % 3);
        t.wallMs = start.toMSecsSinceEpoch() + std::int64_t(i) * 1100 + (i % 7);
        const bool silent = i % 100'000 < 300;
        t.arrived = silent ? 0 : HistoryTick::kAll;
        t.adc2 = silent ? 0 : std::uint16_t(511 + 400 * std::sin(i / 5000.0));
        t.adc3 = silent ? 0 : std::uint16_t(i % 1024);
        t.freq = silent ? 0 : std::uint16_t(1000 + i % 7);
        t.sensitivity = std::uint8_t(1 + (i / 5000) % 50);
        t.pwm = std::uint8_t(1 + (i / 300) % 248);
        bytes += historycsv::row(t, 0, zone);
    }
    return bytes;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds of each round of `run`, after one round that warms the cache.
template <class F> std::vector<double> rounds(int n, F run) {
    run();
    std::vector<double> s;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        s.push_back(timer.nsecsElapsed() / 1e9);
    }
    return s;
}

// The seconds a Python snippet reports for each round, or none where it cannot run.
std::vector<double> python(const QString &code, const QString &path, int n) {
    QProcess p;
    // Debian's own Python, whose pandas scripts/deps installs.
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), code, path, QString::number(n)});
    if (!p.waitForFinished(600'000) || p.exitCode() != 0) {
        std::fprintf(stderr, "/usr/bin/python3: %s\n", p.readAllStandardError().constData());
        return {};
    }
    std::vector<double> s;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            s.push_back(line.toDouble());
    return s;
}

const char *kPandas = R"(
import sys, time
import pandas
path, n = sys.argv[1], int(sys.argv[2])
for i in range(n + 1):
    t = time.perf_counter()
    frame = pandas.read_csv(path, sep=";", decimal=",", encoding="utf-8-sig")
    if i: print(time.perf_counter() - t)
)";

const char *kCsvModule = R"(
import sys, time, csv
path, n = sys.argv[1], int(sys.argv[2])
for i in range(n + 1):
    t = time.perf_counter()
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f, delimiter=";"))
    if i: print(time.perf_counter() - t)
)";

void line(const char *what, const std::vector<double> &s, double ours) {
    if (s.empty()) {
        std::printf("| %s | not run |\n", what);
        return;
    }
    std::printf("| %s | %.3f s | %.2f |\n", what, median(s), median(s) / ours);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int n = args.contains(QStringLiteral("--quick")) ? 3 : 7;
    QTemporaryDir dir;
    const QTimeZone berlin("Europe/Berlin");
    struct Case {
        const char *name;
        QDateTime start;
    };
    const Case cases[] = {
        {"a week", QDateTime(QDate(2026, 11, 2), QTime(8, 0), berlin)},
        {"a week across the change to summer time",
         QDateTime(QDate(2026, 3, 25), QTime(8, 0), berlin)},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("week.csv"));
        const QByteArray bytes = week(c.start, berlin);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        std::size_t rows = 0;
        const std::vector<double> ours = rounds(n, [&] {
            const RecordingFile read = readRecordingFile(path, berlin);
            if (!read.error.isEmpty())
                qFatal("%s", qPrintable(read.error));
            rows = read.store.size();
        });
        const std::vector<double> plain = rounds(n, [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QByteArray chunk(1 << 20, Qt::Uninitialized);
            std::size_t lines = 0;
            for (qint64 got; (got = f.read(chunk.data(), chunk.size())) > 0;)
                lines += std::count(chunk.constData(), chunk.constData() + got, '\n');
            rows = std::max(rows, lines - 1);
        });
        std::printf("\n%s: %zu rows, %.1f MB, median of %d rounds (file in the page cache)\n\n",
                    c.name, rows, bytes.size() / 1e6, n);
        std::printf("| reader | time | ratio to the panel's |\n|---|---|---|\n");
        const double our = median(ours);
        line("the panel's reader (every check)", ours, our);
        line("pandas read_csv", python(QString::fromUtf8(kPandas), path, n), our);
        line("Python's csv module", python(QString::fromUtf8(kCsvModule), path, n), our);
        line("plain C++ loop: read and count lines", plain, our);
        std::fflush(stdout);
    }
    return 0;
}
