// SPDX-License-Identifier: MIT
#include "historystore.h"

#include <algorithm>

namespace {

// A full reply of two bytes is 0 to 65535; anything else did not come from the board.
std::uint16_t counts(std::optional<std::int32_t> reading, HistoryTick &tick,
                     HistoryTick::Arrived bit) {
    // A missing or out-of-range reading is stored as 0 with its bit left clear, so only `arrived`
    // tells it from a measured 0.
    if (!reading || *reading < 0 || *reading > 65535)
        return 0;
    tick.arrived |= bit;
    return static_cast<std::uint16_t>(*reading);
}

} // namespace

// With bits 1, 2 and 4, a tick with ADC2 and the frequency has 5 and is Partial; 7 is Full.
Answer answerOf(const HistoryTick &tick) {
    if (tick.arrived == HistoryTick::kAll)
        return Answer::Full;
    return tick.arrived == 0 ? Answer::None : Answer::Partial;
}

// Sensitivity and PWM are clamped rather than dropped: a pwm of 300 is kept as 255. A missing pwm
// becomes 0, which pwmSetting() gives back as empty.
HistoryTick makeHistoryTick(const TickReadings &readings, std::optional<int> pwm,
                            std::int64_t wallMs, std::int64_t sessionMs) {
    HistoryTick tick;
    tick.wallMs = wallMs;
    tick.sessionMs = sessionMs;
    tick.adc2 = counts(readings.adc2, tick, HistoryTick::kAdc2);
    tick.adc3 = counts(readings.adc3, tick, HistoryTick::kAdc3);
    tick.freq = counts(readings.freq, tick, HistoryTick::kFreq);
    tick.sensitivity = static_cast<std::uint8_t>(std::clamp(readings.sensitivity, 0, 255));
    tick.pwm = pwm ? static_cast<std::uint8_t>(std::clamp(*pwm, 0, 255)) : 0;
    return tick;
}

void HistoryStore::append(const HistoryTick &tick) {
    HistoryTick t = tick;
    // The steady clock never goes back; this keeps the search sound if a caller's does.
    if (!m_ticks.empty())
        t.sessionMs = std::max(t.sessionMs, m_ticks.back().sessionMs);
    m_ticks.push_back(t);
    // The pyramid gets the tick as stored, its time already raised if need be, and the one before
    // it, null for the first.
    m_pyramid.add(m_ticks.back(), m_ticks.size() > 1 ? &m_ticks[m_ticks.size() - 2] : nullptr);
}

// A binary search, sound only because append() keeps the times from decreasing.
std::size_t HistoryStore::lowerBound(std::int64_t sessionMs) const {
    const auto it =
        std::lower_bound(m_ticks.begin(), m_ticks.end(), sessionMs,
                         [](const HistoryTick &t, std::int64_t ms) { return t.sessionMs < ms; });
    return static_cast<std::size_t>(it - m_ticks.begin());
}

std::optional<std::size_t> HistoryStore::nearest(std::int64_t sessionMs) const {
    if (m_ticks.empty())
        return std::nullopt;
    const std::size_t i = lowerBound(sessionMs);
    if (i == m_ticks.size())
        return i - 1;
    // A tie goes to the earlier tick: with ticks at 1000 and 2000, a search for 1500 finds the
    // first.
    if (i > 0 && sessionMs - m_ticks[i - 1].sessionMs <= m_ticks[i].sessionMs - sessionMs)
        return i - 1;
    return i;
}
