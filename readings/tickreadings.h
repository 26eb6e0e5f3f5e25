// SPDX-License-Identifier: MIT
#pragma once

// One tick's readings as the board gave them, and what a count is in volts: the words that the
// cycle, which takes the readings, and the history, which keeps them, share.

#include <chrono>
#include <cstdint>
#include <optional>

// The panel asks the board for its readings once a period: the one tick of `Timer1`.
inline constexpr std::chrono::milliseconds kTickPeriod{1100};

// A reading in volts: 1023 counts are 5 V.
constexpr double kFullScaleCounts = 1023;
constexpr double kFullScaleVolts = 5;
constexpr double readingVolts(std::int32_t counts) {
    return counts / kFullScaleCounts * kFullScaleVolts;
}

// The readings behind one tick's readouts, for a caller that keeps them. A reading whose reply
// did not arrive in full is empty: it is no measurement, whatever number it made.
struct TickReadings {
    std::optional<std::int32_t> adc2, adc3, freq;
    int sensitivity = 1;
};
