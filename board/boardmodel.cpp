// SPDX-License-Identifier: MIT
#include "boardmodel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kAdcMax = 1023;
constexpr double kPwmFullScale = 255;

int clampAdc(double v) {
    // Rounds before clamping, so 1023.4 gives 1023 and a noisy -1 at the bottom gives 0.
    return std::clamp(static_cast<int>(std::lround(v)), 0, kAdcMax);
}

} // namespace

BoardModel::BoardModel(const Options &options) : m_options(options), m_random(options.seed) {}

int BoardModel::noise() {
    return std::uniform_int_distribution<int>(-1, 1)(m_random);
}

int BoardModel::adc2(Seconds now) {
    if (m_options.adc2)
        return *m_options.adc2;
    // Triangle wave over the whole range.
    const double phase = std::fmod(now / kPotPeriod, 1.0);
    // Rises for the first half period and falls for the second: 5 s into a 20 s period the phase
    // is 0.25, the level 0.5, and the reading 512 before noise.
    const double level = phase < 0.5 ? phase * 2 : (1 - phase) * 2;
    return clampAdc(level * kAdcMax + noise());
}

void BoardModel::settle(Seconds now) {
    const double dt = std::max(0.0, (now - m_settledAt).count());
    const double target = m_pwm / kPwmFullScale * kAdcMax;
    // The exact step response for a constant target, so the result does not depend on how often it
    // is called: from 0 with setting 255, one time constant brings it to about 647 of 1023.
    m_filtered += (target - m_filtered) * (1 - std::exp(-dt / m_options.rcTau.count()));
    m_settledAt = now;
}

void BoardModel::setPwm(int setting, Seconds now) {
    // The time up to now must be charged at the old setting before the new one takes over.
    settle(now);
    m_pwm = setting;
}

int BoardModel::adc3(Seconds now) {
    if (m_options.adc3)
        return *m_options.adc3;
    settle(now);
    return clampAdc(m_filtered + noise());
}

int BoardModel::freq(Seconds now) {
    if (m_options.freq)
        return *m_options.freq;
    // A slow wander of a few counts around the centre.
    const double wander = 3 * std::sin(now.count() * 2 * std::numbers::pi / 37.0);
    return std::max(0, static_cast<int>(std::lround(kFrequencyCentre + wander)) + noise());
}
