// SPDX-License-Identifier: MIT
#include "measurementcycle.h"

#include "boardcommands.h"
#include "int16.h"
#include "module1.h"
#include "numtext.h"

#include <algorithm>

namespace {

constexpr double kFullScaleCounts = 1023;
constexpr double kFullScaleVolts = 5;
constexpr double kBarTwipsPerCount = 2.4;

} // namespace

QString volttext(double volts, const QLocale &locale) {
    // Only the decimal separator comes from the locale: the digits stay ASCII digits, as in
    // the "0.00" pattern, whatever digits the locale writes.
    QString number = QLocale::c().toString(volts, 'f', 2);
    number.replace(QLatin1Char('.'), locale.decimalPoint());
    return QLatin1Char(' ') + number + QStringLiteral(" V   ");
}

void measurementTick(int sensitivity, double frameWidthTwips, std::int16_t &adc3value,
                     const TickOutputs &out) {
    Module1::CLEARBUFFER();

    const double u2 = board::ADC2() / kFullScaleCounts * kFullScaleVolts;
    out.text2(volttext(u2));

    const double u3 = board::ADC3(adc3value) / kFullScaleCounts * kFullScaleVolts * sensitivity;
    out.text3(volttext(u3));

    // The board is asked for the frequency twice; the second answer is the one shown.
    board::freq();
    const std::int32_t f = board::freq();
    out.text5(numtext(f) + QStringLiteral(" kHz"));

    if (adc3value > 0)
        adc3value = saturateToInt16(std::int64_t{adc3value} * sensitivity);
    if (frameWidthTwips > adc3value)
        out.barWidth(std::max(0.0, adc3value * kBarTwipsPerCount));
}
