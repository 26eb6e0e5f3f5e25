// SPDX-License-Identifier: MIT
#pragma once

#include "chartview.h"
#include "spanstatistics.h"

#include <QString>

// The chart in words for a screen reader, free of widgets: the newest values shown, the span
// in view, and each series' lowest, highest and mean value over it (of the series shown).
QString chartDescription(const ChartView &view, const SpanStatistics &statistics);
