// SPDX-License-Identifier: MIT
// Reads the simulator's log and the library's trace for the shell tests, through the one
// parser of their line format.
//   logtool wait LOG EVENT [COUNT [TIMEOUT_MS]]  until EVENT has come COUNT times (default 1)
//   logtool events LOG                           every event, one a line, without its time
//   logtool periods LOG EVENT                    the ms between successive EVENTs, one a line
//   logtool tick-times TRACE                     the ms of each tick in a library trace, from
//                                                its CLEARBUFFER to its tenth READBYTE
//   logtool median                               the median of the numbers on standard input,
//                                                one a line (the lower one of an even count)
#include "loglines.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int usage() {
    std::fputs("usage: logtool wait LOG EVENT [COUNT [TIMEOUT_MS]] | events LOG | periods LOG "
               "EVENT | tick-times TRACE | median\n",
               stderr);
    return 2;
}

qsizetype countOf(const QString &log, const QString &event) {
    qsizetype n = 0;
    for (const LogLine &l : readLogLines(log))
        n += l.event == event ? 1 : 0;
    return n;
}

// Prints the number as it came, so that a period stays whole and a tick time keeps its
// decimals.
int median() {
    std::vector<std::pair<double, QString>> values;
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        bool ok = false;
        const double v = line.toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "logtool: not a number: %s\n", qPrintable(line));
            return 2;
        }
        values.emplace_back(v, line);
    }
    if (values.empty()) {
        std::fputs("logtool: no numbers for a median\n", stderr);
        return 1;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(values.begin(), middle, values.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::printf("%s\n", qPrintable(middle->second));
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args == QStringList{QStringLiteral("median")})
        return median();
    if (args.size() < 2)
        return usage();
    const QString command = args[0], log = args[1];
    if (command == QLatin1String("wait") && args.size() >= 3) {
        const QString event = args[2];
        const int count = args.size() > 3 ? args[3].toInt() : 1;
        const int timeout = args.size() > 4 ? args[4].toInt() : 10000;
        QElapsedTimer clock;
        clock.start();
        while (countOf(log, event) < count) {
            if (clock.elapsed() > timeout) {
                std::fprintf(stderr, "logtool: %s came %lld of %d times in %d ms\n",
                             qPrintable(event), static_cast<long long>(countOf(log, event)), count,
                             timeout);
                return 1;
            }
            QThread::msleep(20);
        }
        return 0;
    }
    if (command == QLatin1String("events") && args.size() == 2) {
        for (const LogLine &l : readLogLines(log))
            std::printf("%s\n", qPrintable(l.event));
        return 0;
    }
    if (command == QLatin1String("periods") && args.size() == 3) {
        double last = -1;
        for (const LogLine &l : readLogLines(log)) {
            if (l.event != args[2])
                continue;
            if (last >= 0)
                std::printf("%lld\n", static_cast<long long>(l.ms - last + 0.5));
            last = l.ms;
        }
        return 0;
    }
    if (command == QLatin1String("tick-times") && args.size() == 2) {
        double start = -1;
        int reads = 0;
        for (const LogLine &l : readLogLines(log)) {
            if (l.event == QLatin1String("CLEARBUFFER")) {
                start = l.ms;
                reads = 0;
            } else if (start >= 0 && l.event.startsWith(QLatin1String("READBYTE")) &&
                       ++reads == 10) {
                std::printf("%.2f\n", l.ms - start);
                start = -1;
            }
        }
        return 0;
    }
    return usage();
}
