// SPDX-License-Identifier: MIT
// The panel's own serial work, for strace (and for usbmon on a USB adapter): the opening
// sequence, five ticks, one PWM setting and the close against the board that TARVOS_COM3 names. A
// marker (a failing access() of a path that says what comes next) stands between the phases, so
// syscalls.sh can count each phase's calls.
#include "boardcommands.h"
#include "measurementcycle.h"
#include "module1.h"
#include "portopening.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

void mark(const char *phase) {
    ::access((std::string("/syscall-probe/") + phase).c_str(), F_OK);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    Module1::CLOSECOM(); // loads the library before the phases start
    mark("start");
    bool opened = true;
    openPortAndStartBoard(
        QStringLiteral("3"), [&] { opened = false; }, [] {});
    mark("ticks");
    std::int16_t adc3value = 0;
    TickOutputs out;
    QString last;
    out.text2 = out.text3 = [](const QString &) {};
    out.text5 = [&](const QString &t) { last = t; };
    out.barWidth = [](double) {};
    for (int i = 0; i < 5; ++i)
        measurementTick(1, 2505, adc3value, out);
    mark("pwm");
    board::PWM(100);
    mark("close");
    Module1::CLOSECOM();
    mark("end");
    std::printf("%s %s\n", opened ? "opened" : "failed", qPrintable(last));
    return opened ? 0 : 1;
}
