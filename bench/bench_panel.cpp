// SPDX-License-Identifier: MIT
// Benchmarks of the panel against tiny13-sim: tick time against the line's limit, the PWM path,
// idle cost, the timer's period, and a soak. Prints one table.
// Usage: bench_panel [--quick]
#include "clocks.h"
#include "form1.h"
#include "measurementcycle.h"
#include "module1.h"
#include "portopening.h"
#include "referenceboard.h"
#include "simprocess.h"
#include "ticks.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// One tick moves 4 bytes out and 10 in, 10 bits each, at 9600 baud.
constexpr double kWireMs = 14 * 10 * 1000.0 / 9600;

long peakRssKb() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long currentRssKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

void row(const char *figure, const char *config, const QString &value, const char *target = "") {
    std::printf("| %-34s | %-22s | %-40s | %-14s |\n", figure, config, qPrintable(value), target);
    std::fflush(stdout);
}

bool openSim(const SimProcess &sim) {
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    bool failed = false;
    openPortAndStartBoard(
        "3", [&] { failed = true; }, [] {});
    return !failed;
}

void tickTime(const char *config, const QStringList &simArgs, int ticks) {
    SimProcess sim(reference::kSimArgs + simArgs);
    if (!openSim(sim))
        return row("tick time", config, "port did not open");
    std::int16_t adc3value = 0;
    std::vector<double> ms;
    int bad = 0;
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < ticks; ++i) {
        const auto start = Clock::now();
        const TickTexts r = runTick(1, adc3value);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        bad += r.text5 != " 1234 kHz";
    }
    const double cpuMs = 1000 * (cpuSeconds() - cpu0) / ticks;
    Module1::CLOSECOM();
    const double median = percentile(ms, 0.5), p99 = percentile(ms, 0.99);
    row("tick time (ms), ratio to 14.58 ms", config,
        QString("median %1 (%2), p99 %3 (%4), %5 bad, CPU %6 ms")
            .arg(median, 0, 'f', 2)
            .arg(median / kWireMs, 0, 'f', 3)
            .arg(p99, 0, 'f', 2)
            .arg(p99 / kWireMs, 0, 'f', 3)
            .arg(bad)
            .arg(cpuMs, 0, 'f', 3),
        "median <= 1.10");
}

void pwmPath(const char *config, const QStringList &simArgs, int samples) {
    SimProcess sim(simArgs);
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    Form1 form;
    form.show();
    QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    form.findChild<QTimer *>("Timer1")->stop(); // measure the PWM path alone
    auto *pwm = form.findChild<QScrollBar *>("HScroll1");
    pwm->setFocus();
    std::vector<double> ms;
    for (int i = 0; i < samples; ++i) {
        const int setting = pwm->value() + 1;
        const QString expect = QString("in 0x%1").arg(setting, 2, 16, QLatin1Char('0'));
        const double start = steadyMs();
        QTest::keyClick(pwm, Qt::Key_Right);
        double at = -1;
        for (int spin = 0; spin < 2000 && at < 0; ++spin) {
            const auto log = sim.log();
            for (int k = log.size() - 1; k >= 1; --k) {
                if (log[k].event == expect && log[k - 1].event == "in 0x40" && log[k].ms >= start) {
                    at = log[k].ms;
                    break;
                }
            }
            if (at < 0)
                std::this_thread::sleep_for(1ms);
        }
        if (at >= 0)
            ms.push_back(at - start);
    }
    form.close();
    row("PWM change to last byte (ms)", config,
        QString("median %1, worst %2 (%3 of %4)")
            .arg(percentile(ms, 0.5), 0, 'f', 2)
            .arg(percentile(ms, 1.0), 0, 'f', 2)
            .arg(ms.size())
            .arg(samples));
}

// Runs the panel polling the board for `span`; reports CPU over wall time, peak memory, and
// the period of the ticks as the board saw them.
void idleAndTimer(const char *config, const QStringList &simArgs, std::chrono::seconds span,
                  Qt::TimerType timerType, bool reportTimer) {
    SimProcess sim(simArgs);
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    Form1 form;
    form.show();
    form.findChild<QTimer *>("Timer1")->setTimerType(timerType);
    QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    const double cpu0 = cpuSeconds();
    const auto wall0 = Clock::now();
    // A plain event loop: QTest::qWait would wake every few ms and count itself in.
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    form.close();
    row("idle: CPU / wall, peak RSS", config,
        QString("%1 %, %2 MiB")
            .arg(100 * cpu / wall, 0, 'f', 3)
            .arg(peakRssKb() / 1024.0, 0, 'f', 1),
        "CPU < 0.5 %");
    if (!reportTimer)
        return;
    std::vector<double> starts;
    for (const auto &l : sim.log())
        if (l.event == "in 0x38")
            starts.push_back(l.ms);
    std::vector<double> deviation;
    for (std::size_t i = 1; i < starts.size(); ++i)
        deviation.push_back(std::abs(starts[i] - starts[i - 1] - 1100));
    row("timer: |period - 1100 ms|", config,
        QString("median %1 ms, worst %2 ms over %3 ticks")
            .arg(percentile(deviation, 0.5), 0, 'f', 2)
            .arg(percentile(deviation, 1.0), 0, 'f', 2)
            .arg(deviation.size()));
}

void soak(int ticks) {
    SimProcess sim(reference::kSimArgs + QStringList{"--baud", "0"});
    if (!openSim(sim))
        return row("soak", "", "port did not open");
    std::int16_t adc3value = 0;
    const TickTexts good = reference::kTexts;
    int failed = 0;
    for (int i = 0; i < 200; ++i)
        runTick(1, adc3value);
    const long start = currentRssKb();
    const auto t0 = Clock::now();
    for (int i = 0; i < ticks; ++i) {
        const TickTexts r = runTick(1, adc3value);
        failed += !(r == good);
    }
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    const long end = currentRssKb();
    Module1::CLOSECOM();
    row("soak: RSS start -> end, failures", QString("%1 ticks, no pacing").arg(ticks).toUtf8(),
        QString("%1 -> %2 KiB, %3 failed, %4 ms/tick")
            .arg(start)
            .arg(end)
            .arg(failed)
            .arg(1000 * secs / ticks, 0, 'f', 3),
        "no growth");
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const bool quick = app.arguments().contains("--quick");

    std::printf("| %-34s | %-22s | %-40s | %-14s |\n", "figure", "configuration", "result",
                "target");
    std::printf("|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(24, '-').c_str(),
                std::string(42, '-').c_str(), std::string(16, '-').c_str());

    const int ticks = quick ? 60 : 300;
    tickTime("sim paced at 9600", {}, ticks);
    tickTime("sim unpaced", {"--baud", "0"}, ticks);

    pwmPath("sim paced at 9600", {}, quick ? 20 : 100);
    pwmPath("sim unpaced", {"--baud", "0"}, quick ? 20 : 100);

    const auto timerSpan = quick ? 12s : 112s; // about 100 ticks in full
    idleAndTimer("precise timer, live", {}, timerSpan, Qt::PreciseTimer, true);
    idleAndTimer("coarse timer, live", {}, timerSpan, Qt::CoarseTimer, true);
    idleAndTimer("precise timer, silent", {"--silent"}, quick ? 12s : 60s, Qt::PreciseTimer, false);

    soak(quick ? 2000 : 20000);
    return 0;
}
