// SPDX-License-Identifier: MIT
#pragma once

// From the history to what the chart draws, free of any widget: the lanes' lines, the PWM
// steps, the sensitivity changes and their labels, the scales.

#include "chartcolumns.h"
#include "chartscale.h"
#include "historystore.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The chart's three lanes show the first three series; the PWM goes with ADC3.
using Lane = Series;
inline constexpr int kLanes = 3;

// A lane's value of a tick: ADC2 in V, ADC3 as shown, the frequency in kHz; empty for a
// reading that did not arrive.
inline std::optional<double> laneValue(const HistoryTick &tick, Lane lane) {
    return seriesValue(tick, lane);
}

// The lane's lines over `time`: one polyline for each run of ticks with the reading, with the
// tick just outside each edge so the lines reach it; at most the lowest and the highest value
// a pixel column, so peaks stay.
std::vector<Polyline> lanePolylines(const HistoryStore &store, Lane lane, TimeRange time,
                                    const ChartScale &scale);

// The PWM setting as a step line on a scale of 0 to 255 (empty stretches: none sent yet).
std::vector<Polyline> pwmSteps(const HistoryStore &store, TimeRange time, const ChartScale &scale);

// Every tick over `time` whose sensitivity differs from the tick before.
std::vector<SensitivityMark> sensitivityMarks(const HistoryStore &store, TimeRange time,
                                              const ChartScale &scale);

// Where the marks' labels go: one label a mark, or one for marks too close for theirs
// ("×2→×5": from before the first to after the last); none where even that finds no room
// before the lane's right edge.
struct MarkLabel {
    double x = 0; // its left edge
    QString text;
};
std::vector<MarkLabel> markLabels(const std::vector<SensitivityMark> &marks, double rightEdge,
                                  const std::function<double(const QString &)> &textWidth);

// The values of `series` over the first `limit` ticks in `time`, from the store's summary
// where it can.
Extent seriesExtent(const HistoryStore &store, Series series, TimeRange time,
                    std::size_t limit = std::numeric_limits<std::size_t>::max());
// A range with round grid steps around `values`, never narrower than `atLeast` when given (0
// to 5 V for the voltages); 0 to 1 when there are no values and nothing else is given.
ValueRange rangeAround(Extent values, std::optional<ValueRange> atLeast = std::nullopt);
// The same for the lane's values over `time`.
ValueRange laneRange(const HistoryStore &store, Lane lane, TimeRange time,
                     std::optional<ValueRange> atLeast = std::nullopt);
// Round bounds and a step of 1, 2 or 5 times a power of ten, about `lines` grid lines.
ValueRange niceRange(double low, double high, int lines = 5);
// A round step of the time grid for `time` over `widthPx`, about 100 pixels apart.
std::int64_t timeGridStepMs(TimeRange time, double widthPx);
