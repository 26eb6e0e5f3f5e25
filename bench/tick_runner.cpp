// SPDX-License-Identifier: MIT
// The panel's own tick code with libtarvos.so, as a program of its own so that it is measured
// the way its peers are. Usage: tick_runner TICKS (the board is COM3: TARVOS_COM3). Prints one
// line a tick, "<ms> ok|bad", then "cpu <seconds>".
#include "clocks.h"
#include "measurementcycle.h"
#include "module1.h"
#include "portopening.h"
#include "referenceboard.h"
#include "ticks.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 100;
    bool opened = true;
    openPortAndStartBoard(
        QStringLiteral("3"), [&] { opened = false; }, [] {});
    if (!opened)
        return 1;
    std::int16_t adc3value = 0;
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < ticks; ++i) {
        const double start = steadyMs();
        const TickTexts t = runTick(1, adc3value);
        std::printf("%.4f %s\n", steadyMs() - start, t == reference::kTexts ? "ok" : "bad");
    }
    std::printf("cpu %.6f\n", cpuSeconds() - cpu0);
    Module1::CLOSECOM();
    return 0;
}
