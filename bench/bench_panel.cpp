// SPDX-License-Identifier: MIT
// Benchmarks of the panel against tiny13-sim: tick time against the line's limit, the PWM path,
// idle cost, the timer's period, and a soak. Prints one table.
// Usage: bench_panel [--quick] [--history | --sessions | --saving | --workbook]
#include "attachhistory.h"
#include "clocks.h"
#include "csvrowformat.h"
#include "elapsed.h"
#include "form1.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "historycsv.h"
#include "historysaving.h"
#include "historyticks.h"
#include "historywindow.h"
#include "measurementcycle.h"
#include "module1.h"
#include "portopening.h"
#include "referenceboard.h"
#include "simprocess.h"
#include "ticks.h"
#include "workbookformat.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <utility>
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

// The resident size's high-water mark since the last reset through /proc/self/clear_refs
// (getrusage keeps the peak of threads that ended before it).
long residentPeakKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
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
        ms.push_back(msSince(start));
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
    attachHistory(form); // the window as the program runs it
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

// Presses "Open COM" and lets the panel poll for `span`; the CPU and wall seconds it took.
std::pair<double, double> pollFor(Form1 &form, std::chrono::seconds span) {
    QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
    const double cpu0 = cpuSeconds();
    const auto wall0 = Clock::now();
    // A plain event loop: QTest::qWait would wake every few ms and count itself in.
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    return {cpuSeconds() - cpu0, std::chrono::duration<double>(Clock::now() - wall0).count()};
}

// How far each tick period, as the board saw the ticks start, is from 1100 ms.
std::vector<double> periodDeviations(const SimProcess &sim) {
    std::vector<double> starts, deviation;
    for (const auto &l : sim.log())
        if (l.event == "in 0x38")
            starts.push_back(l.ms);
    for (std::size_t i = 1; i < starts.size(); ++i)
        deviation.push_back(std::abs(starts[i] - starts[i - 1] - 1100));
    return deviation;
}

// Runs the panel polling the board for `span`; reports CPU over wall time, peak memory, and
// the period of the ticks as the board saw them.
void idleAndTimer(const char *config, const QStringList &simArgs, std::chrono::seconds span,
                  Qt::TimerType timerType, bool reportTimer) {
    SimProcess sim(simArgs);
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    Form1 form;
    attachHistory(form);
    form.show();
    form.findChild<QTimer *>("Timer1")->setTimerType(timerType);
    const auto [cpu, wall] = pollFor(form, span);
    form.close();
    row("idle: CPU / wall, peak RSS", config,
        QString("%1 %, %2 MiB")
            .arg(100 * cpu / wall, 0, 'f', 3)
            .arg(peakRssKb() / 1024.0, 0, 'f', 1),
        "CPU < 0.5 %");
    if (!reportTimer)
        return;
    const std::vector<double> deviation = periodDeviations(sim);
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

// The panel polling the board for `span` with the history holding a day of ticks before the
// first: without its window, or with it open on 2 minutes or on the whole session while it is
// resized every 100 ms. Reports the tick handler's time, the tick period as the board saw it,
// CPU over wall time, the memory the day took, and the time of one paint of the chart.
void historyLoad(const char *config, bool day, std::optional<int> spanIndex, bool resizing,
                 std::chrono::seconds span, bool recording = false) {
    SimProcess sim(reference::kSimArgs);
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    Form1 form;
    HistoryController *history = attachHistory(form);
    form.show();
    const int kDay = day ? 78545 : 0;
    const std::int64_t now = history->sessionMs();
    const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < kDay; ++i) {
        TickReadings r;
        r.adc2 = 512 + (i % 200);
        r.adc3 = (i / 50) % 1024;
        r.freq = 1000 + (i % 7);
        r.sensitivity = 1 + (i / 5000) % 3;
        const std::int64_t ago = std::int64_t(kDay - i) * 1100;
        history->recordTick(makeHistoryTick(r, 1 + (i / 300) % 248, wall - ago, now - ago));
    }
    const double storeMiB =
        double(history->store().ticks().capacity() * sizeof(HistoryTick)) / (1024 * 1024);
    QTemporaryDir folder;
    if (recording)
        history->startRecording(folder.filePath("bench.csv"));
    QTimer resizer;
    double paintMs = 0;
    if (spanIndex) {
        history->openHistory();
        HistoryWindow *window = history->window();
        window->findChild<QComboBox *>("historySpan")->setCurrentIndex(*spanIndex);
        QTest::qWaitForWindowExposed(window);
        const double p0 = steadyMs();
        for (int i = 0; i < 20; ++i) { // each drawn in full, not from the kept picture
            window->chart()->view().setSpanMs(window->chart()->view().spanMs());
            window->chart()->repaint();
        }
        paintMs = (steadyMs() - p0) / 20;
        if (resizing) {
            QObject::connect(&resizer, &QTimer::timeout, [window] {
                window->resize(window->width() >= 900 ? 640 : window->width() + 37,
                               window->height() >= 700 ? 480 : window->height() + 23);
            });
            resizer.start(100);
        }
    }
    // The tick handler's time: from the timer's event to the end of the panel's slot.
    auto *timer = form.findChild<QTimer *>("Timer1");
    std::vector<double> handler;
    double tickStart = 0;
    struct Start : QObject {
        double *at;
        explicit Start(double *a) : at(a) {}
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Timer)
                *at = steadyMs();
            return false;
        }
    } start(&tickStart);
    timer->installEventFilter(&start);
    QObject::connect(timer, &QTimer::timeout, [&] { handler.push_back(steadyMs() - tickStart); });

    const auto [cpu, wallS] = pollFor(form, span);
    resizer.stop();
    form.close();
    const std::vector<double> deviation = periodDeviations(sim);
    row("history: tick handler (ms)", config,
        QString("median %1, worst %2 over %3 ticks")
            .arg(percentile(handler, 0.5), 0, 'f', 2)
            .arg(percentile(handler, 1.0), 0, 'f', 2)
            .arg(handler.size()));
    row("history: |period - 1100 ms|", config,
        QString("median %1 ms, worst %2 ms")
            .arg(percentile(deviation, 0.5), 0, 'f', 2)
            .arg(percentile(deviation, 1.0), 0, 'f', 2));
    row("history: CPU / wall, store", config,
        QString("%1 %, %2 MiB for %3 ticks")
            .arg(100 * cpu / wallS, 0, 'f', 3)
            .arg(storeMiB, 0, 'f', 1)
            .arg(kDay));
    if (spanIndex)
        row("history: one paint of the chart", config, QString("%1 ms").arg(paintMs, 0, 'f', 2));
}

// Tick `i` of a long session made up fast, at the given clocks: ADC2 on a slow sine, ADC3 a
// slow ramp, the sensitivity changed every 5,000 ticks, the PWM every 300, and the board away
// for 300 ticks in every 100,000.
HistoryTick longSessionTick(std::int64_t i, std::int64_t wallMs, std::int64_t sessionMs) {
    TickReadings r;
    const bool silent = i % 100'000 < 300; // the board away for 5 minutes now and then
    if (!silent) {
        r.adc2 = int(512 + 500 * std::sin(double(i) / 3000));
        r.adc3 = int((i / 50) % 1024);
        r.freq = int(1000 + (i % 7));
    }
    r.sensitivity = int(1 + (i / 5000) % 3);
    return makeHistoryTick(r, int(1 + (i / 300) % 248), wallMs, sessionMs);
}

// Long sessions, filled fast (not waited for): a day, a week, three months, a year of ticks
// before the first real one. With the window on the whole session: one tick's paint (the
// chart drawn again) and one move of the mouse over it. Then the panel polls for `span`, with
// that window open or with none; CPU a tick holds everything a tick costs, its paint too.
void longSession(const char *name, std::int64_t ticks, bool window, std::chrono::seconds span) {
    SimProcess sim(reference::kSimArgs);
    qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
    Form1 form;
    HistoryController *history = attachHistory(form);
    form.show();
    const long rss0 = currentRssKb();
    const double f0 = steadyMs();
    const std::int64_t now = history->sessionMs();
    const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
    for (std::int64_t i = 0; i < ticks; ++i) {
        const std::int64_t ago = (ticks - i) * 1100;
        history->recordTick(longSessionTick(i, wall - ago, now - ago));
    }
    const double fillS = (steadyMs() - f0) / 1000;
    const HistoryStore &store = history->store();
    const double tickMiB = double(store.ticks().capacity() * sizeof(HistoryTick)) / (1 << 20);
    const double summaryMiB = double(store.pyramid().bytes()) / (1 << 20);
    if (!window)
        row("history: store", name,
            QString("%1 ticks: %2 MiB + summary %3 MiB; RSS +%4 MiB; filled in %5 s")
                .arg(ticks)
                .arg(tickMiB, 0, 'f', 0)
                .arg(summaryMiB, 0, 'f', 0)
                .arg(double(currentRssKb() - rss0) / 1024, 0, 'f', 0)
                .arg(fillS, 0, 'f', 1),
            "< 1 GiB");
    if (window) {
        history->openHistory();
        HistoryWindow *w = history->window();
        w->findChild<QComboBox *>("historySpan")->setCurrentIndex(5); // the whole session
        (void)QTest::qWaitForWindowExposed(w);
        HistoryChartWidget *chart = w->chart();
        std::vector<double> paint, hover;
        for (int i = 0; i < 20; ++i) {
            const double p0 = steadyMs();
            chart->view().setSpanMs(0); // drawn again in full, as a tick that shows makes it
            chart->repaint();
            paint.push_back(steadyMs() - p0);
        }
        for (int i = 0; i < 20; ++i) {
            QMouseEvent move(QEvent::MouseMove, QPointF(100 + 20 * i, 150),
                             chart->mapToGlobal(QPointF(100 + 20 * i, 150)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            const double h0 = steadyMs();
            QApplication::sendEvent(chart, &move);
            chart->repaint();
            hover.push_back(steadyMs() - h0);
        }
        row("history: whole-session paint", name,
            QString("median %1, worst %2 ms; mouse move %3 ms; %4 px")
                .arg(percentile(paint, 0.5), 0, 'f', 2)
                .arg(percentile(paint, 1.0), 0, 'f', 2)
                .arg(percentile(hover, 0.5), 0, 'f', 2)
                .arg(chart->width()),
            ticks > 1'000'000 ? (ticks > 10'000'000 ? "<= 20 ms" : "<= 16 ms") : "");
    }
    auto *timer = form.findChild<QTimer *>("Timer1");
    int polled = 0;
    QObject::connect(timer, &QTimer::timeout, [&polled] { ++polled; });
    const auto [cpu, wallS] = pollFor(form, span);
    form.close();
    row(window ? "history: tick, whole session shown" : "history: tick, no window", name,
        QString("CPU %1 ms a tick over %2 ticks")
            .arg(1000 * cpu / std::max(1, polled), 0, 'f', 2)
            .arg(polled),
        window ? "<= 1 ms over no window" : "");
}

// The window thread's longest wait between two events from here on: a 1 ms timer's gaps.
class WindowWait {
public:
    WindowWait() {
        m_probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_probe, &QTimer::timeout, [this] {
            const double now = steadyMs();
            m_worstMs = std::max(m_worstMs, now - m_lastMs);
            m_lastMs = now;
        });
        m_probe.start(1ms);
        QTest::qWait(50);
        m_lastMs = steadyMs();
        m_worstMs = 0;
    }
    // The longest, in ms.
    double stop() {
        m_probe.stop();
        return m_worstMs;
    }

private:
    QTimer m_probe;
    double m_lastMs = 0;
    double m_worstMs = 0;
};

// "Daten speichern…" of a month of ticks (30 days, 2,356,350 ticks): the longest the window
// thread waits between two events while it runs (a 1 ms timer's gaps), and the memory it adds
// at its peak (the kernel's high-water mark, reset before). Beside it the way it was: the
// whole file built in one buffer on the window thread.
void savingData(int days) {
    const int ticks = days * 78545;
    HistoryStore store;
    for (int i = 0; i < ticks; ++i)
        store.append(sessionTick(i));
    HistoryWindow window(store);
    QTemporaryDir folder;
    const QString config = QString("%1 days, %2 ticks").arg(days).arg(ticks);
    const QString path = folder.filePath("verlauf.csv");
    // The peak resident size from here on ("5": reset the high-water mark to the current size).
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = currentRssKb();
    WindowWait wait;
    const double t0 = steadyMs();
    QString error;
    const bool saved = window.saveData(path, &error);
    const double took = steadyMs() - t0;
    const double worstGap = wait.stop();
    const long extraKb = residentPeakKb() - before;
    row("save data: window thread's worst wait", qPrintable(config),
        saved ? QString("%1 ms (the save %2 s, %3 MB)")
                    .arg(worstGap, 0, 'f', 1)
                    .arg(took / 1000, 0, 'f', 1)
                    .arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 0)
              : "failed: " + error,
        "<= 50 ms");
    row("save data: extra peak memory", qPrintable(config),
        QString("%1 MiB").arg(double(extraKb) / 1024, 0, 'f', 1), "<= 32 MiB");
    row("save data: the save's time", qPrintable(config),
        QString("%1 s").arg(took / 1000, 0, 'f', 2), days >= 30 ? "<= 1 s" : "");

    // Beside it in the same run: pandas writing the same rows, and the disk writing the same
    // bytes at once (one write, one fsync).
    const QString python = "/usr/bin/python3";
    if (saved && QProcess::execute(python, {"-c", "import pandas"}) == 0) {
        QProcess pandas;
        pandas.start(python, {TINY13_PANDAS_TO_CSV, path, folder.filePath("pandas.csv")});
        pandas.waitForFinished(-1);
        const double pandasS = pandas.readAllStandardOutput().trimmed().toDouble();
        row("save data: pandas DataFrame.to_csv", qPrintable(config),
            pandasS > 0 ? QString("%1 s, %2 times the save's")
                              .arg(pandasS, 0, 'f', 2)
                              .arg(pandasS * 1000 / took, 0, 'f', 1)
                        : QString("failed: ") + pandas.readAllStandardError().left(80),
            days >= 30 ? "the save faster" : "");
        QFile::remove(folder.filePath("pandas.csv"));
    }
    {
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        file.close();
        QFile copy(folder.filePath("disk.csv"));
        const double d0 = steadyMs();
        if (copy.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            copy.write(bytes);
            ::fsync(copy.handle());
            copy.close();
        }
        const double diskMs = steadyMs() - d0;
        row("save data: the disk, the bytes at once", qPrintable(config),
            QString("%1 s, the save %2 times that")
                .arg(diskMs / 1000, 0, 'f', 2)
                .arg(took / diskMs, 0, 'f', 1));
        QFile::remove(folder.filePath("disk.csv"));
    }
    QFile::remove(path);

    // One row's text: the zone built for each row (historycsv::row's default, as the save and
    // the recording did), against the format that keeps it.
    {
        constexpr int kRows = 100'000;
        const double r0 = steadyMs();
        qsizetype bytes = 0;
        for (int i = 0; i < kRows; ++i)
            bytes += historycsv::row(store.ticks()[std::size_t(i)], 0).size();
        const double perRowBefore = (steadyMs() - r0) * 1e6 / kRows;
        CsvRowFormat format(0);
        QByteArray text;
        text.reserve(kRows * 96);
        const double f0 = steadyMs();
        for (int i = 0; i < kRows; ++i)
            format.append(store.ticks()[std::size_t(i)], text);
        const double perRow = (steadyMs() - f0) * 1e6 / kRows;
        row("a row's text (ns)", "100,000 rows",
            QString("%1 with the zone a row, %2 kept (%3 bytes)")
                .arg(perRowBefore, 0, 'f', 0)
                .arg(perRow, 0, 'f', 0)
                .arg(text.size() == bytes ? "same" : "other"));
    }

    std::ofstream("/proc/self/clear_refs") << "5";
    const long before2 = currentRssKb();
    const double b0 = steadyMs();
    {
        QByteArray bytes = historycsv::fileStart();
        for (const HistoryTick &t : store.ticks())
            bytes += historycsv::row(t, 0);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    row("save data, one buffer (before)", qPrintable(config),
        QString("window thread blocked %1 s, %2 MiB extra")
            .arg((steadyMs() - b0) / 1000, 0, 'f', 1)
            .arg(double(residentPeakKb() - before2) / 1024, 0, 'f', 0));
}

// A week of ticks (549,818, as the long sessions have them) saved as CSV and as a workbook in the
// same run, each through the saving's worker as "Daten speichern…" runs it: the time, the memory it
// adds at its peak (the kernel's high-water mark, reset before) and the window thread's longest
// wait. Then a session just past a worksheet's 1,048,576 rows, which continues on a second sheet.
void savingWorkbook(bool quick) {
    const auto saveAs = [](const HistoryStore &store, const QString &path, const char *config,
                           HistorySaving::FormatMaker format, const char *timeTarget,
                           const char *memoryTarget) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = currentRssKb();
        WindowWait wait;
        const double t0 = steadyMs();
        HistorySaving saving(store, path, nullptr, std::move(format));
        QEventLoop loop;
        QString error;
        QObject::connect(&saving, &HistorySaving::finished, &loop,
                         [&](bool ok, const QString &why) {
                             error = ok ? QString() : "failed: " + why;
                             loop.quit();
                         });
        saving.start();
        loop.exec();
        const double took = steadyMs() - t0;
        const double worstGap = wait.stop();
        const long extraKb = residentPeakKb() - before;
        row("save: time, window's worst wait", config,
            error.isEmpty() ? QString("%1 s, %2 ms (%3 MB)")
                                  .arg(took / 1000, 0, 'f', 2)
                                  .arg(worstGap, 0, 'f', 1)
                                  .arg(double(QFileInfo(path).size()) / 1e6, 0, 'f', 1)
                            : error,
            timeTarget);
        row("save: extra peak memory", config,
            QString("%1 MiB").arg(double(extraKb) / 1024, 0, 'f', 1), memoryTarget);
    };
    const auto workbook = [](std::int64_t originMs, std::size_t ticks) {
        return std::make_unique<WorkbookFormat>(originMs, ticks, WorkbookFacts{});
    };
    QTemporaryDir folder;
    {
        HistoryStore week;
        const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < 549'818; ++i)
            week.append(longSessionTick(i, wall + i * 1100, i * 1100));
        saveAs(week, folder.filePath("week.csv"), "a week, CSV", {}, "", "");
        saveAs(week, folder.filePath("week.xlsx"), "a week, workbook", workbook, "<= 5 s",
               "< 64 MiB");
    }
    if (quick)
        return;
    // Past a sheet's rows, at the real limit: the second sheet holds the rest.
    constexpr int kPastASheet = WorkbookFormat::kSheetRows + 4;
    HistoryStore longer;
    const std::int64_t wall = QDateTime::currentMSecsSinceEpoch();
    for (int i = 0; i < kPastASheet; ++i)
        longer.append(longSessionTick(i, wall + std::int64_t(i) * 1100, std::int64_t(i) * 1100));
    const QString path = folder.filePath("two-sheets.xlsx");
    saveAs(longer, path, "1,048,580 rows, workbook", workbook, "", "");
    QProcess reader;
    reader.start("/usr/bin/python3", {"-c",
                                      "import sys, openpyxl\n"
                                      "b = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                      "print(' '.join('%s:%d' % (n.replace(' ', '_'), b[n].max_row)"
                                      " for n in b.sheetnames if n.startswith('Messwerte')))",
                                      path});
    reader.waitForFinished(600'000);
    const QString sheets = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    row("save: sheets and their rows", "1,048,580 rows, workbook",
        sheets.isEmpty() ? "openpyxl failed: " + QString::fromUtf8(reader.readAllStandardError())
                         : sheets,
        "Messwerte:1048576 Messwerte_2:6");
}

// A tick runner in a process of its own: the panel's own code, or a peer.
struct Runner {
    const char *name;
    QString program;
    QStringList args; // the device and the tick count are appended (the panel's: TARVOS_COM3)
    bool byVariable = false;
    QString libraryDir; // for the panel's tick: another build of the library
};

struct RunResult {
    std::vector<double> ms;
    int bad = 0;
    double cpu = 0;
    bool ran = false;
};

std::vector<Runner> runners() {
    const QString bin = QCoreApplication::applicationDirPath();
    std::vector<Runner> list{{"libtarvos.so (the panel's tick)", bin + "/tick_runner", {}, true}};
    // TINY13_BENCH_BASELINE names the folder of another build's libtarvos.so, measured beside.
    if (const QString other = qEnvironmentVariable("TINY13_BENCH_BASELINE"); !other.isEmpty())
        list.push_back({"baseline libtarvos.so", bin + "/tick_runner", {}, true, other});
    if (QFileInfo(bin + "/peer_qtserialport").isExecutable())
        list.push_back({"Qt Serial Port, blocking", bin + "/peer_qtserialport", {}});
    if (QProcess::execute("/usr/bin/python3", {"-c", "import serial"}) == 0)
        list.push_back({"pyserial, byte by byte", "/usr/bin/python3", {TINY13_PYSERIAL_PEER}});
    return list;
}

RunResult runRunner(const Runner &r, const QString &device, int ticks,
                    const QStringList &prefix = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QStringList args = r.args;
    if (r.byVariable)
        env.insert("TARVOS_COM3", device);
    else
        args << device;
    if (!r.libraryDir.isEmpty())
        env.insert("LD_LIBRARY_PATH", r.libraryDir);
    args << QString::number(ticks);
    p.setProcessEnvironment(env);
    if (prefix.isEmpty())
        p.start(r.program, args);
    else
        p.start(prefix.first(), prefix.mid(1) + QStringList{r.program} + args);
    RunResult result;
    if (!p.waitForFinished(ticks * 5000 + 30000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", r.name, p.readAllStandardError().constData());
        return result;
    }
    result.ran = true;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 2)
            continue;
        if (f[0] == "cpu")
            result.cpu = f[1].toDouble();
        else {
            result.ms.push_back(f[0].toDouble());
            result.bad += f[1] != "ok";
        }
    }
    return result;
}

QString spread(const std::vector<double> &ms) {
    return QString("median %1 (%2), p90 %3, p99 %4")
        .arg(percentile(ms, 0.5), 0, 'f', 2)
        .arg(percentile(ms, 0.5) / kWireMs, 0, 'f', 3)
        .arg(percentile(ms, 0.9) / kWireMs, 0, 'f', 3)
        .arg(percentile(ms, 0.99) / kWireMs, 0, 'f', 3);
}

// Each runner in turn, round after round, each round on a fresh spin-paced simulator.
void sideBySide(int rounds, int ticks) {
    const auto list = runners();
    std::vector<RunResult> all(list.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            SimProcess sim(reference::kSimArgs + QStringList{"--pace", "spin"});
            const RunResult r = runRunner(list[i], sim.device(), ticks);
            all[i].ran |= r.ran;
            all[i].ms.insert(all[i].ms.end(), r.ms.begin(), r.ms.end());
            all[i].bad += r.bad;
            all[i].cpu += r.cpu;
        }
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!all[i].ran || all[i].ms.empty()) {
            row("tick (ms), ratio to wire", list[i].name, "did not run");
            continue;
        }
        row("tick (ms), ratio to wire", list[i].name,
            spread(all[i].ms) + QString(", CPU %1 ms, %2 bad")
                                    .arg(1000 * all[i].cpu / all[i].ms.size(), 0, 'f', 3)
                                    .arg(all[i].bad));
    }
}

// The panel's tick on the board inside the library (COM3 named "sim") beside the same tick on
// tiny13-sim over a pty, sleeping and spinning, in interleaved rounds of fresh processes.
void inLibraryBoard(int rounds, int ticks) {
    const Runner ours = runners().front();
    qputenv("TARVOS_SIM", reference::kSimArgs.join(' ').toLocal8Bit());
    const char *names[] = {"board in the library", "tiny13-sim, sleeping", "tiny13-sim, spinning"};
    std::vector<RunResult> all(3);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            std::unique_ptr<SimProcess> sim;
            if (i > 0)
                sim = std::make_unique<SimProcess>(
                    reference::kSimArgs + (i == 2 ? QStringList{"--pace", "spin"} : QStringList{}));
            const RunResult r = runRunner(ours, sim ? sim->device() : QString("sim"), ticks);
            all[i].ran |= r.ran;
            all[i].ms.insert(all[i].ms.end(), r.ms.begin(), r.ms.end());
            all[i].bad += r.bad;
            all[i].cpu += r.cpu;
        }
    }
    qunsetenv("TARVOS_SIM");
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!all[i].ran || all[i].ms.empty()) {
            row("tick (ms), ratio to wire", names[i], "did not run");
            continue;
        }
        row("tick (ms), ratio to wire", names[i],
            spread(all[i].ms) + QString(", CPU %1 ms, %2 bad")
                                    .arg(1000 * all[i].cpu / all[i].ms.size(), 0, 'f', 3)
                                    .arg(all[i].bad));
    }
    if (!all[0].ms.empty() && !all[1].ms.empty() && !all[2].ms.empty())
        row("tick median, in-library / pty", "sleeping, spinning",
            QString("%1, %2")
                .arg(percentile(all[0].ms, 0.5) / percentile(all[1].ms, 0.5), 0, 'f', 3)
                .arg(percentile(all[0].ms, 0.5) / percentile(all[2].ms, 0.5), 0, 'f', 3));
}

// CPU a tick while a silent board makes every read wait for its time-out.
void silentCpu(int ticks) {
    for (const Runner &r : runners()) {
        SimProcess sim(QStringList{"--silent"});
        const RunResult result = runRunner(r, sim.device(), ticks);
        row("silent board: CPU a tick (ms)", r.name,
            result.ran ? QString("%1 ms over %2 ticks")
                             .arg(1000 * result.cpu / std::max<std::size_t>(1, result.ms.size()), 0,
                                  'f', 3)
                             .arg(result.ms.size())
                       : QString("did not run"));
    }
}

// What a user gets on each kind of adapter: the panel's tick against the adapter model.
void adapters(int ticks) {
    const Runner ours = runners().front();
    for (const char *latency : {"16", "1", "0.125"}) {
        SimProcess sim(reference::kSimArgs +
                       QStringList{"--pace", "spin", "--latency-ms", latency});
        const RunResult r = runRunner(ours, sim.device(), ticks);
        row("adapter: tick (ms), ratio to wire",
            QString("latency timer %1 ms").arg(latency).toUtf8().constData(),
            r.ms.empty() ? QString("did not run") : spread(r.ms) + QString(", %1 bad").arg(r.bad));
    }
}

// System calls a tick, counted with strace on the device's descriptor: modem-line calls,
// drains, reads, writes, and waits (poll and select of any kind).
void syscalls(int ticks) {
    if (QStandardPaths::findExecutable("strace").isEmpty())
        return row("syscalls a tick", "", "strace is not installed");
    for (const Runner &r : runners()) {
        SimProcess sim(reference::kSimArgs + QStringList{"--baud", "0"});
        QTemporaryDir dir;
        const QString out = dir.path() + "/strace";
        runRunner(r, sim.device(), ticks,
                  {"strace", "-f", "-qq", "-o", out, "-e",
                   "trace=openat,ioctl,read,write,poll,ppoll,select,pselect6"});
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        const QList<QByteArray> lines = f.readAll().split('\n');
        QByteArray fd;
        double modem = 0, drains = 0, reads = 0, writes = 0, waits = 0;
        for (const QByteArray &raw : lines) {
            // "PID call(args) = result"
            const QByteArray line = raw.mid(raw.indexOf(' ') + 1);
            if (line.startsWith("openat(") && line.contains(sim.device().toLocal8Bit() + "\"")) {
                fd = line.mid(line.lastIndexOf('=') + 2).trimmed();
                continue;
            }
            if (fd.isEmpty())
                continue;
            if (line.startsWith("poll(") || line.startsWith("ppoll(") ||
                line.startsWith("select(") || line.startsWith("pselect6(")) {
                waits += line.contains("fd=" + fd) || line.contains("[" + fd + "]") ? 1 : 0;
                continue;
            }
            if (!line.contains("(" + fd + ","))
                continue;
            if (line.startsWith("ioctl(") &&
                (line.contains("TIOCMBIS") || line.contains("TIOCMBIC") ||
                 line.contains("TIOCMSET")))
                ++modem;
            else if (line.startsWith("ioctl(") && line.contains("TCSBRK"))
                ++drains;
            else if (line.startsWith("read("))
                ++reads;
            else if (line.startsWith("write("))
                ++writes;
        }
        row("syscalls a tick", r.name,
            QString("modem %1, drains %2, reads %3, writes %4, waits %5")
                .arg(modem / ticks, 0, 'f', 1)
                .arg(drains / ticks, 0, 'f', 1)
                .arg(reads / ticks, 0, 'f', 1)
                .arg(writes / ticks, 0, 'f', 1)
                .arg(waits / ticks, 0, 'f', 1));
    }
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

    const auto historySpan = quick ? 12s : 56s; // about 50 ticks in full
    const auto historyRows = [&] {
        historyLoad("empty, no window", false, std::nullopt, false, historySpan);
        historyLoad("day, no window", true, std::nullopt, false, historySpan);
        historyLoad("day, window on 2 min", true, 1, false, historySpan);
        historyLoad("day, whole, resizing", true, 5, true, historySpan);
        historyLoad("day, recording to disk", true, std::nullopt, false, historySpan, true);
    };
    const auto sessions = [&] {
        const std::pair<const char *, std::int64_t> lengths[] = {{"a day", 78'545},
                                                                 {"a week", 549'818},
                                                                 {"three months", 7'147'636},
                                                                 {"a year", 28'669'091}};
        for (const auto &[name, ticks] : lengths) {
            longSession(name, ticks, false, quick ? 6s : 23s);
            longSession(name, ticks, true, quick ? 6s : 23s);
        }
    };
    if (app.arguments().contains("--history")) { // these rows alone
        historyRows();
        sessions();
        return 0;
    }
    if (app.arguments().contains("--sessions")) {
        sessions();
        return 0;
    }
    if (app.arguments().contains("--saving")) { // these rows alone
        savingData(quick ? 7 : 30);
        savingWorkbook(quick);
        return 0;
    }
    if (app.arguments().contains("--workbook")) {
        savingWorkbook(quick);
        return 0;
    }
    const int ticks = quick ? 60 : 300;
    sideBySide(quick ? 2 : 5, quick ? 30 : 100);
    inLibraryBoard(quick ? 2 : 5, quick ? 30 : 100);
    adapters(quick ? 20 : 100);
    syscalls(50);
    silentCpu(quick ? 1 : 3);
    tickTime("sim paced at 9600", {}, ticks);
    tickTime("sim unpaced", {"--baud", "0"}, ticks);

    pwmPath("sim paced at 9600", {}, quick ? 20 : 100);
    pwmPath("sim unpaced", {"--baud", "0"}, quick ? 20 : 100);

    const auto timerSpan = quick ? 12s : 112s; // about 100 ticks in full
    idleAndTimer("precise timer, live", {}, timerSpan, Qt::PreciseTimer, true);
    idleAndTimer("coarse timer, live", {}, timerSpan, Qt::CoarseTimer, true);
    idleAndTimer("precise timer, silent", {"--silent"}, quick ? 12s : 60s, Qt::PreciseTimer, false);

    historyRows();
    sessions();
    savingData(quick ? 7 : 30);
    savingWorkbook(quick);

    soak(quick ? 2000 : 20000);
    return 0;
}
