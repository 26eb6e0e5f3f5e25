// SPDX-License-Identifier: MIT
#include "chartdescription.h"

#include "statisticstext.h"
#include "timetexts.h"
#include "volttext.h"

#include <QLocale>
#include <QStringList>

namespace {

// Puts the chart into German sentences: the newest shown tick, the span in view, then the
// statistics of each series switched on. Everything is read from the view and the statistics
// passed in, and nothing is kept between calls. A view without ticks gets one fixed sentence
// instead.
const char *seriesName(Series s) {
    switch (s) {
    case Series::Adc2:
        return "ADC2";
    case Series::Adc3:
        return "ADC3 wie angezeigt";
    case Series::Freq:
        return "Frequenz";
    case Series::Pwm:
        break;
    }
    return "PWM";
}

// Every reading is optional, and a missing one is spoken as a phrase rather than a number. All six
// texts go into one arg() call, so the placeholders are filled in a single pass.
QString latest(const HistoryTick &t) {
    const QString dp = QLocale().decimalPoint();
    const QString none = QStringLiteral("keine Antwort");
    return QStringLiteral("Zuletzt, um %1: ADC2 %2, ADC3 %3 bei Empfindlichkeit %4, Frequenz %5, "
                          "PWM %6.")
        .arg(clockText(t.wallMs),
             t.adc2Volts() ? voltnumber(*t.adc2Volts(), dp) + QStringLiteral(" V") : none,
             t.adc3ShownVolts() ? voltnumber(*t.adc3ShownVolts(), dp) + QStringLiteral(" V") : none,
             QString::number(t.sensitivity),
             t.freqKHz() ? QString::number(*t.freqKHz()) + QStringLiteral(" kHz") : none,
             t.pwmSetting() ? QString::number(*t.pwmSetting()) : QStringLiteral("nicht gesetzt"));
}

} // namespace

QString chartDescription(const ChartView &view, const SpanStatistics &statistics) {
    const std::size_t limit = view.tickLimit();
    if (limit == 0)
        return QStringLiteral("Noch keine Messwerte.");
    QStringList parts;
    // The limit and not the store's size picks the tick, so a paused chart reports the last one it
    // shows.
    parts << latest(view.store().ticks()[limit - 1]);
    const TimeRange shown = view.visibleRange();
    // Moves session times onto the wall clock for the spoken span.
    const std::int64_t offset = view.clockOffsetMs();
    parts << QStringLiteral("Gezeigt: %1, %2.")
                 .arg(durationText(view.shownSpanMs()),
                      timeSpanText(shown.fromMs + offset, shown.toMs + offset));
    QStringList series;
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
        if (!view.shows(Series(k)))
            continue;
        const QString s = seriesStatisticsText(statistics[k], Series(k), StatisticsForm::Words);
        // A series with nothing to report is left out; if that leaves none, the fixed phrase below
        // stands in.
        if (!s.isEmpty())
            series << QString::fromUtf8(seriesName(Series(k))) + QLatin1Char(' ') + s;
    }
    parts << (series.isEmpty() ? QStringLiteral("Im Ausschnitt keine Messwerte.")
                               : QStringLiteral("Im Ausschnitt: ") +
                                     series.join(QStringLiteral("; ")) + QLatin1Char('.'));
    return parts.join(QLatin1Char(' '));
}
