// SPDX-License-Identifier: MIT
#pragma once

// One tick as the history keeps it, and the series the history and its chart read of it.

#include "tickreadings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

// What the chart draws of a tick, one series each.
enum class Series : std::uint8_t { Adc2, Adc3, Freq, Pwm };
inline constexpr std::size_t kSeriesCount = 4;

// One tick as the history keeps it, 24 bytes: a day of ticks (78,545) takes 1.9 MB, a year
// (28.7 million) 656 MiB.
struct HistoryTick {
    enum Arrived : std::uint8_t { kAdc2 = 1, kAdc3 = 2, kFreq = 4, kAll = 7 };

    std::int64_t wallMs = 0; // the system clock, ms since the epoch
    // The steady clock, ms since the history began (56 bits: two million years), and beside it
    // in the same eight bytes which readings arrived.
    std::int64_t sessionMs : 56 = 0;
    std::uint64_t arrived : 8 = 0;
    // Readings in counts; each only where `arrived` has its bit (a full reply is 0 to 65535).
    std::uint16_t adc2 = 0;
    std::uint16_t adc3 = 0;
    std::uint16_t freq = 0;
    std::uint8_t sensitivity = 1;
    std::uint8_t pwm = 0; // the setting last sent to the board; 0: none sent yet

    // Inline: the chart reads them for every tick of a day on each paint.
    std::optional<int> adc2Counts() const { return counts(kAdc2, adc2); }
    std::optional<int> adc3Counts() const { return counts(kAdc3, adc3); }
    std::optional<int> freqKHz() const { return counts(kFreq, freq); }
    std::optional<int> pwmSetting() const { return pwm ? std::optional<int>(pwm) : std::nullopt; }
    std::optional<double> adc2Volts() const {
        return (arrived & kAdc2) ? std::optional(readingVolts(adc2)) : std::nullopt;
    }
    // ADC3 as the panel shows it: volts times the sensitivity.
    std::optional<double> adc3ShownVolts() const {
        return (arrived & kAdc3) ? std::optional(readingVolts(adc3) * sensitivity) : std::nullopt;
    }

private:
    std::optional<int> counts(Arrived bit, int value) const {
        return (arrived & bit) ? std::optional(value) : std::nullopt;
    }
};
static_assert(sizeof(HistoryTick) == 24, "a year of ticks must stay well under a GiB");

// A series' value of a tick: ADC2 in V, ADC3 as shown, the frequency in kHz, the PWM setting;
// empty for a reading that did not arrive or a setting not sent yet. (Inline: called for each
// tick the chart walks.)
inline std::optional<double> seriesValue(const HistoryTick &tick, Series series) {
    switch (series) {
    case Series::Adc2:
        return tick.adc2Volts();
    case Series::Adc3:
        return tick.adc3ShownVolts();
    case Series::Freq:
        if (tick.arrived & HistoryTick::kFreq)
            return double(tick.freq);
        return std::nullopt;
    case Series::Pwm:
        break;
    }
    return tick.pwm ? std::optional<double>(tick.pwm) : std::nullopt;
}

// Ticks further apart than one and a half periods have a tick missed between them: the window
// thread stood still, and the board was not asked.
inline constexpr std::chrono::milliseconds kMissedGap = kTickPeriod * 3 / 2;
inline bool missedBefore(const HistoryTick &tick, const HistoryTick &previous) {
    return tick.sessionMs - previous.sessionMs > kMissedGap.count();
}

// Did the board answer: all of a tick's replies, none of them, or some.
enum class Answer { Full, None, Partial };
Answer answerOf(const HistoryTick &tick);

HistoryTick makeHistoryTick(const TickReadings &readings, std::optional<int> pwm,
                            std::int64_t wallMs, std::int64_t sessionMs);
