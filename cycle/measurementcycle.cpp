// SPDX-License-Identifier: MIT
#include "measurementcycle.h"

#include "boardcommands.h"
#include "int16.h"
#include "module1.h"
#include "numtext.h"

#include <algorithm>

namespace {

constexpr double kBarTwipsPerCount = 2.4;

} // namespace

TickReadings measurementTick(int sensitivity, double frameWidthTwips, std::int16_t &adc3value,
                             const TickOutputs &out) {
    Module1::CLEARBUFFER();
    TickReadings readings;
    readings.sensitivity = sensitivity;
    auto keep = [](board::Reading r) { return r.complete ? std::optional(r.value) : std::nullopt; };

    const board::Reading adc2 = board::adc2Reading();
    readings.adc2 = keep(adc2);
    const double u2 = readingVolts(adc2.value);
    out.text2(volttext(u2));

    const board::Reading adc3 = board::adc3Reading(adc3value);
    readings.adc3 = keep(adc3);
    const double u3 = readingVolts(adc3.value) * sensitivity;
    out.text3(volttext(u3));

    // The board is asked for the frequency twice; the second answer is the one shown. It is
    // kept only when the first came in full too: else a late byte may have shifted it.
    const bool firstFreqComplete = board::freqReading().complete;
    const board::Reading f = board::freqReading();
    if (firstFreqComplete)
        readings.freq = keep(f);
    out.text5(numtext(f.value) + QStringLiteral(" kHz"));

    if (adc3value > 0)
        adc3value = saturateToInt16(std::int64_t{adc3value} * sensitivity);
    if (frameWidthTwips > adc3value)
        out.barWidth(std::max(0.0, adc3value * kBarTwipsPerCount));
    return readings;
}
