// SPDX-License-Identifier: MIT
#include "historytick.h"

#include <algorithm>

namespace {

// A full reply of two bytes is 0 to 65535; anything else did not come from the board.
std::uint16_t counts(std::optional<std::int32_t> reading, HistoryTick &tick,
                     HistoryTick::Arrived bit) {
    // A refused reading is stored as 0 with its bit left unset, so only the bit tells a real 0
    // from a missing one.
    if (!reading || *reading < 0 || *reading > 65535)
        return 0;
    tick.arrived |= bit;
    return static_cast<std::uint16_t>(*reading);
}

} // namespace

Answer answerOf(const HistoryTick &tick) {
    // The bits 1, 2 and 4 make 7. A tick with ADC2 and the frequency but no ADC3 has 5 and is
    // Partial.
    if (tick.arrived == HistoryTick::kAll)
        return Answer::Full;
    return tick.arrived == 0 ? Answer::None : Answer::Partial;
}

HistoryTick makeHistoryTick(const TickReadings &readings, std::optional<int> pwm,
                            std::int64_t wallMs, std::int64_t sessionMs) {
    HistoryTick tick;
    tick.wallMs = wallMs;
    tick.sessionMs = sessionMs;
    tick.adc2 = counts(readings.adc2, tick, HistoryTick::kAdc2);
    tick.adc3 = counts(readings.adc3, tick, HistoryTick::kAdc3);
    tick.freq = counts(readings.freq, tick, HistoryTick::kFreq);
    // Clamped before the cast, which would wrap: 300 is kept as 255, not as 44.
    tick.sensitivity = static_cast<std::uint8_t>(std::clamp(readings.sensitivity, 0, 255));
    tick.pwm = pwm ? static_cast<std::uint8_t>(std::clamp(*pwm, 0, 255)) : 0;
    return tick;
}
