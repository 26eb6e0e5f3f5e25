// SPDX-License-Identifier: MIT
#include "boardcommands.h"

#include "boardwire.h"
#include "int16.h"
#include "module1.h"

#include <iterator>

namespace board {
namespace {

// One reply byte, noting whether it arrived.
std::int32_t replyByte(bool &complete) {
    // An out-of-range value is still returned; only the flag tells. The flag is never set back to
    // true, so one bad byte marks the whole reply.
    const std::int32_t value = Module1::READBYTE();
    if (value < 0 || value > 255)
        complete = false;
    return value;
}

// RTS, the command byte, then its reply: the reading, and the bytes after it taken off the line
// before the next command.
Reading reading(const boardwire::Command &command) {
    Module1::RTS(command.rts ? 1 : 0);
    Module1::SENDBYTE(command.byte);
    bool complete = true;
    // Separate statements fix the order of the two reads; within one expression it would be
    // unspecified.
    const std::int32_t high = replyByte(complete);
    const std::int32_t low = replyByte(complete);
    // A missing byte here also makes the reading incomplete, though its value is dropped.
    for (int i = boardwire::kReadingBytes; i < command.replyBytes; ++i)
        replyByte(complete);
    return {high * 256 + low, complete};
}

} // namespace

Reading adc2Reading() {
    return reading(boardwire::kAdc2);
}

Reading adc3Reading(std::int16_t &adc3value) {
    const Reading r = reading(boardwire::kAdc3);
    // High byte 200 and low byte 0 give 51200: adc3value becomes 32767, while the returned reading
    // keeps 51200.
    adc3value = saturateToInt16(r.value);
    return r;
}

Reading freqReading() {
    return reading(boardwire::kFreq);
}

std::int32_t ADC2() {
    return adc2Reading().value;
}

std::int32_t ADC3(std::int16_t &adc3value) {
    return adc3Reading(adc3value).value;
}

std::int32_t freq() {
    return freqReading().value;
}

void PWM(int setting) {
    Module1::RTS(boardwire::kPwm.rts ? 1 : 0);
    Module1::SENDBYTE(boardwire::kPwm.byte);
    // Saturated because SENDBYTE takes 16 bits: 70000 is passed as 32767 instead of wrapping to
    // 4464.
    Module1::SENDBYTE(saturateToInt16(setting));
}

void start() {
    Module1::RTS(boardwire::kStartRts ? 1 : 0);
    for (std::size_t i = 0; i < std::size(boardwire::kStart); ++i) {
        // The pause falls before the byte with this index, so that many bytes have already gone
        // out.
        if (i == boardwire::kStartPauseAfter)
            Module1::DELAY(
                std::chrono::duration<double, std::milli>(boardwire::kStartPause).count());
        Module1::SENDBYTE(boardwire::kStart[i]);
    }
}

} // namespace board
