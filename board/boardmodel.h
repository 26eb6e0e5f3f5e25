// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <random>

// What the simulated board measures. By default a small physical set-up: a potentiometer on
// ADC2 turned slowly back and forth, the PWM output through an RC low-pass on ADC3, and a
// signal source near a fixed frequency; each with a count or two of noise. Any reading can be
// fixed instead, for tests.
class BoardModel {
public:
    using Seconds = std::chrono::duration<double>;

    static constexpr Seconds kPotPeriod{20.0};     // one sweep up and down
    static constexpr Seconds kRcTimeConstant{0.5}; // the filter's, unless told another
    // The time constants an option may set: a millisecond to a quarter of an hour.
    static constexpr Seconds kShortestRcTau{0.001};
    static constexpr Seconds kLongestRcTau{900};
    static constexpr int kFrequencyCentre = 1000;

    struct Options {
        std::optional<int> adc2;
        std::optional<int> adc3;
        std::optional<int> freq;
        unsigned seed = 1;
        // The RC filter's time constant between the PWM output and ADC3.
        Seconds rcTau = kRcTimeConstant;
    };

    explicit BoardModel(const Options &options);

    int adc2(Seconds now);
    int adc3(Seconds now);
    int freq(Seconds now);
    void setPwm(int setting, Seconds now);

private:
    int noise();
    void settle(Seconds now);

    Options m_options;
    std::mt19937 m_random;
    int m_pwm = 0;
    double m_filtered = 0; // the RC output in counts
    Seconds m_settledAt{0};
};
