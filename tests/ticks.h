#pragma once

// One tick's replies and readouts, shared by the tests and benchmarks.

#include "measurementcycle.h"

#include <vector>

// The ten reply bytes of one tick: ADC2, ADC3, and the same frequency for both requests.
inline std::vector<int> tickReplies(int adc2, int adc3, int freq) {
    return {adc2 >> 8,   adc2 & 0xff, adc3 >> 8, adc3 & 0xff, freq >> 8,
            freq & 0xff, 0,           freq >> 8, freq & 0xff, 0};
}

// The three readout texts of one tick run through the real cycle.
struct TickTexts {
    QString text2, text3, text5;
    bool operator==(const TickTexts &) const = default;
};

inline TickTexts runTick(int sensitivity, std::int16_t &adc3value) {
    TickTexts t;
    TickOutputs out;
    out.text2 = [&](const QString &s) { t.text2 = s; };
    out.text3 = [&](const QString &s) { t.text3 = s; };
    out.text5 = [&](const QString &s) { t.text5 = s; };
    out.barWidth = [](double) {};
    measurementTick(sensitivity, 2505, adc3value, out);
    return t;
}
