// SPDX-License-Identifier: MIT
// Runs in the guest, on the kernel's ftdi_sio driver, with the panel's own opening sequence and
// tick on COM3.
//
//   usb_probe latency SYSFS_FILE
//     The adapter's latency timer before Open COM, while open and after CLOSECOM: 1 while
//     open (the library's low-latency request), and what it was before once closed.
//   usb_probe unplug ROUNDS WORK DEVICE
//     The relay on the host pulls the adapter's plug in the middle of a tick, round after round.
//     Each round: wait for DEVICE to come back, arm the relay (WORK/unplug), Open COM, one tick
//     that must be right, ticks until one is cut by the unplug, a READBYTE that must give -1 at
//     once, and the device must go. Then one more Open COM with a right tick. Last, from the
//     library's trace (TARVOS_TRACE): no call may have blocked beyond the read time-out, or,
//     where the cut meets a drain, beyond the read time-out and the kernel's USB time-out.
//     Writes "round N" to standard error before each round, so the script can tell that the
//     library's one line about the lost device came once in each.
//   usb_probe exclusive
//     Steps for the script, which tries to open the device as another user between them: Open
//     COM and a right tick, then "open" on standard output; CLOSECOM, then "closed"; Open COM
//     and a right tick once more, then "open again"; the script answers each with a line on
//     standard input. Then it ends with COM3 still open, as a program that never closes.
#include "clocks.h"
#include "loglines.h"
#include "module1.h"
#include "portopening.h"
#include "referenceboard.h"
#include "ticks.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

constexpr double kReadTimeoutMs = 300;
// A control transfer in flight at the unplug (the drain's question to the chip, a modem-line
// change) ends only at ftdi_sio's USB time-out; the library cannot cut that wait short.
constexpr double kUsbTimeoutMs = 5000;
// What a call may take beyond its bound under software emulation on a loaded machine.
constexpr double kSlackMs = 450;

// Where in a tick the plug is pulled: after the Nth of this byte since Open COM, sent to the
// board or received from it. The first tick always passes whole. 232 is the low byte of the
// ADC3 reply (1000): the cut after it comes as the library drains before RTS 0.
struct Cut {
    int byte, count;
    const char *direction;
    bool inDrain;
};
constexpr Cut kCuts[] = {{56, 2, "to", false},
                         {57, 2, "to", false},
                         {232, 2, "from", true},
                         {249, 3, "to", false},
                         {249, 4, "to", false}};

const Cut &cutOf(int round) {
    return kCuts[(round - 1) % std::size(kCuts)];
}

int fail(const char *what, int round) {
    std::printf("FAIL: round %d: %s\n", round, what);
    return 1;
}

bool exists(const char *device) {
    struct stat st {};
    return ::stat(device, &st) == 0;
}

bool waitUntil(const char *device, bool present, double ms) {
    const double until = steadyMs() + ms;
    while (exists(device) != present) {
        if (steadyMs() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool openCom() {
    bool opened = true;
    openPortAndStartBoard(
        QStringLiteral("3"), [&] { opened = false; }, [] {});
    return opened;
}

QByteArray readFile(const char *path) {
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("(unreadable)");
}

int latency(const char *sysfs) {
    const QByteArray before = readFile(sysfs);
    if (!openCom()) {
        std::printf("FAIL: Open COM failed on the adapter\n");
        return 1;
    }
    const QByteArray open = readFile(sysfs);
    Module1::CLOSECOM();
    const QByteArray after = readFile(sysfs);
    std::printf("latency_timer: %s before Open COM, %s while open, %s after CLOSECOM\n",
                before.constData(), open.constData(), after.constData());
    if (before == "1") {
        std::printf("FAIL: the timer was 1 already, so the request cannot be seen\n");
        return 1;
    }
    if (open != "1" || after != before) {
        std::printf("FAIL: not 1 while open and back to the earlier value after CLOSECOM\n");
        return 1;
    }
    return 0;
}

// The longest library call of each round, from the trace: each line is written as its call
// returns, so the time since the line before is that call's length, except for OPENCOM, which
// starts a round and follows the wait for the device (its start is in openedAt).
struct Longest {
    double ms = -1;
    QString call;
};
std::vector<Longest> longestCalls(const std::vector<double> &openedAt) {
    const QList<LogLine> trace = readLogLines(qEnvironmentVariable("TARVOS_TRACE"));
    std::vector<Longest> rounds;
    for (qsizetype i = 0; i < trace.size(); ++i) {
        double since = i > 0 ? trace[i - 1].ms : trace[i].ms;
        if (trace[i].event.startsWith(QLatin1String("OPENCOM")) &&
            rounds.size() < openedAt.size()) {
            since = openedAt[rounds.size()];
            rounds.emplace_back();
        }
        if (!rounds.empty() && trace[i].ms - since > rounds.back().ms)
            rounds.back() = {trace[i].ms - since, trace[i].event};
    }
    return rounds;
}

int unplug(int rounds, const QString &arm, const char *device) {
    std::vector<double> openedAt;
    std::int16_t adc3value = 0;
    double lostAt = steadyMs();
    for (int round = 1; round <= rounds + 1; ++round) {
        if (!waitUntil(device, true, 15000))
            return fail("the device did not come back within 15 s", round);
        const double backMs = steadyMs() - lostAt;
        const Cut &cut = cutOf(round);
        if (round <= rounds) {
            QFile f(arm);
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(QByteArray::number(cut.byte) + ' ' + QByteArray::number(cut.count) + ' ' +
                        cut.direction) < 0)
                return fail("cannot arm the relay", round);
        }
        std::fprintf(stderr, "round %d\n", round);
        openedAt.push_back(steadyMs());
        if (!openCom())
            return fail("Open COM failed on the adapter", round);
        if (runTick(1, adc3value) != reference::kTexts)
            return fail("the first tick after Open COM was wrong", round);
        if (round > rounds) {
            std::printf("back after %.0f ms: Open COM and a right tick\n", backMs);
            break;
        }
        const double cutStart = steadyMs();
        int ticks = 0;
        while (runTick(1, adc3value) == reference::kTexts)
            if (++ticks == 5)
                return fail("five right ticks after the plug was pulled", round);
        const double tickMs = steadyMs() - cutStart;
        const double before = steadyMs();
        const int after = Module1::READBYTE();
        const double readMs = steadyMs() - before;
        std::printf("round %d: cut after byte %d #%d %s the board, back after %.0f ms; cut tick "
                    "%.0f ms, next READBYTE %d in %.2f ms\n",
                    round, cut.byte, cut.count, cut.direction, backMs, tickMs, after, readMs);
        if (after != -1 || readMs > 100)
            return fail("READBYTE after the loss did not give -1 at once", round);
        lostAt = steadyMs();
        // The old device must go before the next round looks for it.
        if (!waitUntil(device, false, 5000))
            return fail("the device did not go after the unplug", round);
    }
    Module1::CLOSECOM();
    const std::vector<Longest> longest = longestCalls(openedAt);
    if (longest.size() != openedAt.size())
        return fail("the trace has not one OPENCOM a round", 0);
    // A cut in a read ends the read at once; one in a drain may wait for the USB time-out.
    Longest inRead, inDrain;
    int timedOut = 0;
    for (std::size_t i = 0; i < longest.size(); ++i) {
        const int round = static_cast<int>(i) + 1;
        const bool drain = round <= rounds && cutOf(round).inDrain;
        const double bound = kReadTimeoutMs + (drain ? kUsbTimeoutMs : 0) + kSlackMs;
        if (longest[i].ms > bound) {
            std::printf("round %d: %s took %.0f ms\n", round, qPrintable(longest[i].call),
                        longest[i].ms);
            return fail("a call blocked beyond its bound", round);
        }
        Longest &kind = drain ? inDrain : inRead;
        if (longest[i].ms > kind.ms)
            kind = longest[i];
        timedOut += longest[i].ms > kUsbTimeoutMs ? 1 : 0;
    }
    std::printf("longest call: %.0f ms (%s) in the rounds cut in a read", inRead.ms,
                qPrintable(inRead.call));
    if (inDrain.ms >= 0)
        std::printf(", %.0f ms (%s) in those cut in a drain, %d of them waited for the USB "
                    "time-out",
                    inDrain.ms, qPrintable(inDrain.call), timedOut);
    std::printf("\n");
    return 0;
}

// Tells the script where it stands and waits for its answer.
bool reached(const char *step) {
    std::printf("%s\n", step);
    char answer[16];
    return std::fgets(answer, sizeof answer, stdin) != nullptr;
}

int exclusive() {
    std::int16_t adc3value = 0;
    if (!openCom() || runTick(1, adc3value) != reference::kTexts) {
        std::printf("FAIL: Open COM failed on the adapter or gave a wrong tick\n");
        return 1;
    }
    if (!reached("open"))
        return 1;
    Module1::CLOSECOM();
    if (!reached("closed"))
        return 1;
    if (!openCom() || runTick(1, adc3value) != reference::kTexts) {
        std::printf("FAIL: a second Open COM after CLOSECOM failed or gave a wrong tick\n");
        return 1;
    }
    return reached("open again") ? 0 : 1;
}

int usage() {
    std::fputs("usage: usb_probe latency SYSFS_FILE | unplug ROUNDS WORK DEVICE | exclusive\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The reference readouts are the English ones, whatever the locale of the run.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("latency"))
        return latency(argv[2]);
    if (args.size() == 4 && args[0] == QLatin1String("unplug"))
        return unplug(args[1].toInt(), args[2] + QStringLiteral("/unplug"), argv[4]);
    if (args.size() == 1 && args[0] == QLatin1String("exclusive"))
        return exclusive();
    return usage();
}
