// SPDX-License-Identifier: MIT
// The C interface: one port for the whole process, a trace line per call.
#include "tarvos.h"

#include "logline.h"
#include "portmap.h"
#include "safetext.h"
#include "serialport.h"
#include "settings.h"
#include "simport.h"
#include "trace.h"

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>

namespace {

tarvos::SerialPort &port() {
    static tarvos::SerialPort instance;
    return instance;
}

tarvos::SimPort &board() {
    static tarvos::SimPort instance;
    return instance;
}

// The calls go to the in-process board while it is the open port, to the device otherwise.
template <typename F> decltype(auto) withPort(F f) {
    if (board().isOpen())
        return f(board());
    return f(port());
}

// Every operation writes its line behind `if (trace().openIfAsked())`: without a trace, the
// words of the line (numbers, a quoted setting) are never made, so a call costs no more than
// its work on the port. READBYTE runs ten times a tick.
tarvos::Trace &trace() {
    static tarvos::Trace instance;
    return instance;
}

std::string num(double v) {
    return logline::number(v);
}

// What a user typed as the port number is the part most often wrong: named on its own, in
// plain words, when it is not a number from 1 to 255.
std::string portNumberProblem(std::string_view settings) {
    if (settings.substr(0, 3) != "COM")
        return {};
    const std::string_view number = settings.substr(3, settings.find(':') - 3);
    if (tarvos::parsePortNumber(number))
        return {};
    return number.empty() ? ": no port number after COM"
                          : ": " + tarvos::quoted(number) + " is not a port number from 1 to 255";
}

} // namespace

extern "C" {

int16_t OPENCOM(const char *settings) {
    port().close();
    board().close();
    tarvos::forgetFailure();
    int16_t result = 0;
    if (settings) {
        if (auto parsed = tarvos::parseSettings(settings)) {
            const tarvos::PortName name = tarvos::SerialPort::nameFor(parsed->port);
            const bool opened = !tarvos::reportSkippedLine(name) &&
                                (name.device == tarvos::kSimDevice ? board().open(*parsed, name)
                                                                   : port().open(*parsed));
            result = opened ? 1 : 0;
        } else {
            const std::string number = portNumberProblem(settings);
            tarvos::tellFailure(tarvos::quoted(settings) + " is not a port setting" + number +
                                    "; expected COM<1-255>:<baud>,<N|E|O>,<7|8>,<1|2> such as "
                                    "COM3:9600,N,8,1",
                                number.empty() ? tarvos::failure::kSetting
                                               : tarvos::failure::kNumber);
        }
    }
    if (trace().openIfAsked())
        trace().write("OPENCOM", settings ? tarvos::quoted(settings) : "NULL", num(result));
    return result;
}

void CLOSECOM(void) {
    port().close();
    board().close();
    if (trace().openIfAsked())
        trace().write("CLOSECOM");
}

void TIMEOUTS(int16_t ms) {
    port().setTimeout(std::chrono::milliseconds(ms < 0 ? 0 : ms));
    board().setTimeout(std::chrono::milliseconds(ms < 0 ? 0 : ms));
    if (trace().openIfAsked())
        trace().write("TIMEOUTS", num(ms));
}

void TIMEINIT(void) {
    if (trace().openIfAsked())
        trace().write("TIMEINIT");
}

void DTR(int16_t on) {
    withPort([on](auto &p) { p.setDtr(on != 0); });
    if (trace().openIfAsked())
        trace().write("DTR", num(on));
}

void RTS(int16_t on) {
    withPort([on](auto &p) { p.setRts(on != 0); });
    if (trace().openIfAsked())
        trace().write("RTS", num(on));
}

void DELAY(double ms) {
    // The pause is a gap on the wire: what was sent before it leaves first.
    withPort([](auto &p) { p.drainOutput(); });
    if (std::isfinite(ms) && ms > 0)
        tarvos::SerialPort::pause(std::chrono::duration<double, std::milli>(ms));
    if (trace().openIfAsked())
        trace().write("DELAY", num(ms));
}

void SENDBYTE(int16_t value) {
    if (value >= 0 && value <= 255)
        withPort([value](auto &p) { p.sendByte(static_cast<std::uint8_t>(value)); });
    if (trace().openIfAsked())
        trace().write("SENDBYTE", num(value), port().isOpen() || board().isOpen() ? "" : "no port");
}

int16_t READBYTE(void) {
    const int16_t value = static_cast<int16_t>(withPort([](auto &p) { return p.readByte(); }));
    if (trace().openIfAsked())
        trace().write("READBYTE", {}, num(value));
    return value;
}

void CLEARBUFFER(void) {
    withPort([](auto &p) { p.clearBuffer(); });
    if (trace().openIfAsked())
        trace().write("CLEARBUFFER");
}

const char *LASTERROR(void) {
    return tarvos::lastFailure().c_str();
}

const char *LASTREASON(void) {
    return tarvos::lastFailureKind().c_str();
}

} // extern "C"
