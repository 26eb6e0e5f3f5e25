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
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    return QLatin1Char(' ') + plain.toString(volts, 'f', 2) + QStringLiteral(" V   ");
}

void measurementTick(int sensitivity, double frameWidthTwips, std::int16_t &adc3value,
                     const TickOutputs &out) {
    Module1::CLEARBUFFER();

    const double u2 = board::ADC2() / kFullScaleCounts * kFullScaleVolts;
    out.text2(volttext(u2));

    const double u3 = board::ADC3(adc3value) / kFullScaleCounts * kFullScaleVolts * sensitivity;
    out.text3(volttext(u3));

    // The board's first frequency answer is stale; only the second one counts.
    board::freq();
    const std::int32_t f = board::freq();
    out.text5(numtext(f) + QStringLiteral(" kHz"));

    if (adc3value > 0)
        adc3value = saturateToInt16(std::int64_t{adc3value} * sensitivity);
    if (frameWidthTwips > adc3value)
        out.barWidth(std::max(0.0, adc3value * kBarTwipsPerCount));
}
