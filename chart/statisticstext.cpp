// SPDX-License-Identifier: MIT
#include "statisticstext.h"

#include "volttext.h"

#include <QLocale>

namespace {

// A value of `series` in its unit; the mean gets a decimal more where the values are whole.
QString value(double v, Series series, bool mean) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator); // "1.004 kHz" would read as a fraction
    // Volts take their decimal sign from the same locale that formats the other values, so one
    // line never mixes comma and point.
    const QString dp = locale.decimalPoint();
    switch (series) {
    case Series::Adc2:
    case Series::Adc3:
        return voltnumber(v, dp) + QStringLiteral(" V");
    case Series::Freq:
        return locale.toString(v, 'f', mean ? 1 : 0) + QStringLiteral(" kHz");
    case Series::Pwm:
        // The PWM setting has no unit and takes the return below: 128 as a value, 127.5 as a mean.
        break;
    }
    return locale.toString(v, 'f', mean ? 1 : 0);
}

// Without the unit after the lowest value where the highest one has it ("0,12 … 4,88 V").
QString bare(double v, Series series) {
    if (series == Series::Pwm)
        return value(v, series, false);
    const QString withUnit = value(v, series, false);
    // Cuts at the last space, which stands before the unit: "1004 kHz" becomes "1004".
    return withUnit.left(withUnit.lastIndexOf(QLatin1Char(' ')));
}

} // namespace

QString seriesStatisticsText(const SeriesStatistics &s, Series series, StatisticsForm form) {
    const auto mean = s.mean();
    // The empty text is a signal to statisticsText, which puts a notice in its place for the
    // lane's own series and leaves the PWM part out.
    if (!mean || s.extent.empty())
        return {};
    const double low = s.extent.low, high = s.extent.high;
    switch (form) {
    case StatisticsForm::Full:
        return QStringLiteral("Min. %1 · Max. %2 · Mittel %3")
            .arg(value(low, series, false), value(high, series, false), value(*mean, series, true));
    case StatisticsForm::Compact:
        return QStringLiteral("%1 … %2, Ø %3")
            .arg(bare(low, series), value(high, series, false), value(*mean, series, true));
    case StatisticsForm::Words:
        break;
    }
    return QStringLiteral("Minimum %1, Maximum %2, Mittelwert %3")
        .arg(value(low, series, false), value(high, series, false), value(*mean, series, true));
}

QString statisticsText(const SpanStatistics &statistics, Lane lane, StatisticsForm form,
                       const ShownSeries &shown) {
    QString text;
    // The lane's number serves as the index of its series here and in the statistics, so the lanes
    // must be numbered like their series.
    if (shown[std::size_t(lane)]) {
        text = seriesStatisticsText(statistics[std::size_t(lane)], lane, form);
        if (text.isEmpty())
            text = QStringLiteral("keine Messwerte im Ausschnitt");
    }
    if (lane == Lane::Adc3 && shown[std::size_t(Series::Pwm)]) {
        const QString pwm =
            seriesStatisticsText(statistics[std::size_t(Series::Pwm)], Series::Pwm, form);
        // The separator is needed only between two parts: with ADC3 hidden the text begins with
        // "PWM: ". With ADC3 shown but without readings, the PWM part follows the notice.
        if (!pwm.isEmpty() && !text.isEmpty())
            text += form == StatisticsForm::Words ? QStringLiteral("; ") : QStringLiteral("   ");
        if (!pwm.isEmpty())
            text += QStringLiteral("PWM: ") + pwm;
    }
    return text;
}
