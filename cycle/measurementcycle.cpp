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

QString voltnumber(double volts, const QString &decimalPoint) {
    QString number = QLocale::c().toString(volts, 'f', 2);
    number.replace(QLatin1Char('.'), decimalPoint);
    return number;
}

QString volttext(double volts, const QLocale &locale) {
    // Only the decimal separator comes from the locale: the digits stay ASCII digits, as in
    // the "0.00" pattern, whatever digits the locale writes.
    return QLatin1Char(' ') + voltnumber(volts, locale.decimalPoint()) + QStringLiteral(" V   ");
}

void measurementTick(int sensitivity, double frameWidthTwips, std::int16_t &adc3value,
                     const TickOutputs &out) {
    Module1::CLEARBUFFER();
    TickReadings readings;
    readings.sensitivity = sensitivity;
    auto keep = [](std::int32_t reading) {
        return board::lastReplyComplete() ? std::optional(reading) : std::nullopt;
    };

    const std::int32_t adc2 = board::ADC2();
    readings.adc2 = keep(adc2);
    const double u2 = readingVolts(adc2);
    out.text2(volttext(u2));

    const std::int32_t adc3 = board::ADC3(adc3value);
    readings.adc3 = keep(adc3);
    const double u3 = readingVolts(adc3) * sensitivity;
    out.text3(volttext(u3));

    // The board is asked for the frequency twice; the second answer is the one shown. It is
    // kept only when the first came in full too: else a late byte may have shifted it.
    board::freq();
    const bool firstFreqComplete = board::lastReplyComplete();
    const std::int32_t f = board::freq();
    if (firstFreqComplete)
        readings.freq = keep(f);
    out.text5(numtext(f) + QStringLiteral(" kHz"));

    if (adc3value > 0)
        adc3value = saturateToInt16(std::int64_t{adc3value} * sensitivity);
    if (frameWidthTwips > adc3value)
        out.barWidth(std::max(0.0, adc3value * kBarTwipsPerCount));
    if (out.readings)
        out.readings(readings);
}
