// SPDX-License-Identifier: MIT
#pragma once

// The measurement cycle: one tick of the board's readings to the readout texts and the bar, and
// the readings it returns.

#include "tickreadings.h"
#include "volttext.h"

#include <QString>

#include <cstdint>
#include <functional>

// Where one tick hands its readouts, each the moment it is known: the text of Text2 is in place
// before the ADC3 exchange starts, that of Text3 before the frequency is asked for, then Text5,
// and last the bar. That order on the window is why the tick hands them over through callbacks
// and does not return them at the end.
struct TickOutputs {
    std::function<void(const QString &)> text2; // ADC2 voltage
    std::function<void(const QString &)> text3; // ADC3 voltage times the sensitivity
    std::function<void(const QString &)> text5; // frequency
    std::function<void(double twips)> barWidth; // only when the bar changes
};

// One poll of the board: ADC2, ADC3, the frequency twice (the first answer dropped), then the
// bar. adc3value is rewritten with the new reading and scaled by the sensitivity in place.
// Returns the tick's readings once its line work and its readouts are done.
TickReadings measurementTick(int sensitivity, double frameWidthTwips, std::int16_t &adc3value,
                             const TickOutputs &out);
