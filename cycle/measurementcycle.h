// SPDX-License-Identifier: MIT
#pragma once

// The measurement cycle: one tick of the board's readings to the readout texts and the bar, and
// the readings it returns.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// " 2.50 V   ": a blank, the voltage with two decimals in the locale's decimal separator and
// no grouping, then " V" and three blanks.
QString volttext(double volts, const QLocale &locale = QLocale());
// The number of volttext alone: "2.50" with the given decimal mark.
QString voltnumber(double volts, const QString &decimalPoint);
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
