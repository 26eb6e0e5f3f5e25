// SPDX-License-Identifier: MIT
#pragma once

// The RC filter's characteristic curve from the history: ADC3 as shown, settled, over the PWM
// setting, so that a class sees how linear the filtered PWM is. Qt Core only, no widget.

#include "historystore.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

// One PWM value reached: where ADC3 settled at it.
struct CharacteristicPoint {
    int pwm = 0;
    double volts = 0;    // ADC3 as shown (volts times the sensitivity)
    int sensitivity = 1; // of the readings behind it
    int plateaus = 0;    // stretches of this setting it is the mean of
};

// A straight line fitted to the points (least squares): volts = slope * pwm + offset.
struct CharacteristicLine {
    double slope = 0, offset = 0;
};

struct Characteristic {
    std::vector<CharacteristicPoint> points; // by PWM value, rising
    // The points' line, when there are two PWM values or more, all at one sensitivity.
    std::optional<CharacteristicLine> line;
    bool mixedSensitivity = false;
};

// Readings that make a plateau's settled value: its last ones, not its first tick's (the
// setting changed during it), at one sensitivity, no further apart than kSettledSpread counts.
inline constexpr int kSettledReadings = 3;
inline constexpr int kSettledSpread = 4;

// Over the ticks from `fromMs` to `toMs` of the store's first `limit`. A plateau is a run of
// ticks with one PWM setting; its settled value is the mean of its last kSettledReadings ADC3
// readings, as shown; one that has not settled so (too short, still moving, the board silent,
// the sensitivity changed at its end) gives no point. A value reached on several plateaus is
// their mean, at the sensitivity of its latest.
Characteristic characteristic(const HistoryStore &store, std::int64_t fromMs, std::int64_t toMs,
                              std::size_t limit = std::numeric_limits<std::size_t>::max());
