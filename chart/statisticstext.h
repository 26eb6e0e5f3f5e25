// SPDX-License-Identifier: MIT
#pragma once

#include "chartview.h"
#include "historychart.h"
#include "spanstatistics.h"

#include <QString>

// A lane's statistics over the view in words, free of widgets: its series' lowest, highest
// and mean value; the ADC3 lane's also the PWM setting's. Series not in `shown` are left out: a
// lane with none of its series shown has no text.
enum class StatisticsForm {
    Full,    // "Min. 0,12 V · Max. 4,88 V · Mittel 2,50 V"
    Compact, // "0,12 … 4,88 V, Ø 2,50 V", where the full one has no room
    Words,   // "Minimum 0,12 V, Maximum 4,88 V, Mittelwert 2,50 V", for a screen reader
};

QString statisticsText(const SpanStatistics &statistics, Lane lane, StatisticsForm form,
                       const ShownSeries &shown = kAllSeries);
// One series' alone, in `form`; empty without values.
QString seriesStatisticsText(const SeriesStatistics &statistics, Series series,
                             StatisticsForm form);
