// SPDX-License-Identifier: MIT
#include "boardcommands.h"

#include "int16.h"
#include "module1.h"

namespace board {
namespace {

constexpr std::int16_t kCommandAdc2 = 56;
constexpr std::int16_t kCommandAdc3 = 57;
constexpr std::int16_t kCommandFreq = 249;
constexpr std::int16_t kCommandPwm = 64;

bool g_lastReplyComplete = true;

// One reply byte, noting whether it arrived.
std::int32_t replyByte(bool &complete) {
    const std::int32_t value = Module1::READBYTE();
    if (value < 0 || value > 255)
        complete = false;
    return value;
}

std::int32_t twoByteReading(std::int16_t rts, std::int16_t command) {
    Module1::RTS(rts);
    Module1::SENDBYTE(command);
    bool complete = true;
    const std::int32_t high = replyByte(complete);
    const std::int32_t low = replyByte(complete);
    g_lastReplyComplete = complete;
    return high * 256 + low;
}

} // namespace

std::int32_t ADC2() {
    return twoByteReading(1, kCommandAdc2);
}

std::int32_t ADC3(std::int16_t &adc3value) {
    const std::int32_t reading = twoByteReading(1, kCommandAdc3);
    adc3value = saturateToInt16(reading);
    return reading;
}

std::int32_t freq() {
    const std::int32_t reading = twoByteReading(0, kCommandFreq);
    bool complete = g_lastReplyComplete;
    replyByte(complete); // the third byte must leave the line before the next command
    g_lastReplyComplete = complete;
    return reading;
}

void PWM(int setting) {
    Module1::RTS(1);
    Module1::SENDBYTE(kCommandPwm);
    Module1::SENDBYTE(saturateToInt16(setting));
}

bool lastReplyComplete() {
    return g_lastReplyComplete;
}

} // namespace board
