// SPDX-License-Identifier: MIT
#pragma once

// The board's single-byte commands, on the bytes of boardwire.h. Each call sets RTS, sends its
// command byte and reads a fixed reply, or sends one argument byte. Replies are not validated:
// a time-out result of the library enters the sum as it is.

#include <cstdint>

namespace board {

// Two bytes in: high * 256 + low.
std::int32_t ADC2();
// Two bytes in: high * 256 + low; also stored, narrowed to 16 bits, in adc3value.
std::int32_t ADC3(std::int16_t &adc3value);
// Three bytes in: first * 256 + second; the third is read and dropped.
std::int32_t freq();
// The command, then the setting as one byte.
void PWM(int setting);
// The start sequence, with its pause, that the board waits for after the DTR pulse. Nothing
// comes back.
void start();

// A reading with whether every byte of its reply arrived (READBYTE gave 0 to 255). A time-out's
// -1 enters the value unchanged, so the number alone cannot tell a silent board (high and low
// -1 give -257) or a half reply from a real reading. ADC2, ADC3 and freq give the value alone.
struct Reading {
    std::int32_t value = 0;
    bool complete = false;
};
Reading adc2Reading();
Reading adc3Reading(std::int16_t &adc3value);
Reading freqReading();

} // namespace board
