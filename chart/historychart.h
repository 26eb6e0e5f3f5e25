// SPDX-License-Identifier: MIT
#pragma once

// From the history to what the chart draws, free of any widget: the lanes, the sensitivity
// changes' labels, the value ranges and the time grid's step. (The lines, the PWM steps and
// the marks themselves come from ChartColumns.)

#include "chartcolumns.h"
#include "chartscale.h"
#include "historystore.h"
#include "spanstatistics.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The chart's three lanes show the first three series; the PWM goes with ADC3.
using Lane = Series;
inline constexpr int kLanes = 3;

// Where the marks' labels go: one label a mark, or one for marks too close for theirs
// ("×2→×5": from before the first to after the last); none where even that finds no room
// before the lane's right edge.
struct MarkLabel {
    double x = 0; // its left edge
    QString text;
};
std::vector<MarkLabel> markLabels(const std::vector<SensitivityMark> &marks, double rightEdge,
                                  const std::function<double(const QString &)> &textWidth);

// Each series' lowest, highest and mean value over the first `limit` ticks in `time`, from
// the store's summary where it can.
SpanStatistics statisticsIn(const HistoryStore &store, TimeRange time,
                            std::size_t limit = std::numeric_limits<std::size_t>::max());
// The values of `series` over the first `limit` ticks in `time`, from the store's summary
// where it can.
Extent seriesExtent(const HistoryStore &store, Series series, TimeRange time,
                    std::size_t limit = std::numeric_limits<std::size_t>::max());
// A range with round grid steps around `values`, never narrower than `atLeast` when given (0
// to 5 V for the voltages); 0 to 1 when there are no values and nothing else is given. About
// five grid lines, fewer where their labels, `labelHeight` high, would not stand apart over
// `height` pixels (0: no limit).
ValueRange rangeAround(Extent values, std::optional<ValueRange> atLeast = std::nullopt,
                       double height = 0, double labelHeight = 0);
// A round step of the time grid for `time` over `widthPx`, about 100 pixels apart.
std::int64_t timeGridStepMs(TimeRange time, double widthPx);
