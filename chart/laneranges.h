// SPDX-License-Identifier: MIT
#pragma once

#include "chartcolumns.h"
#include "chartview.h"
#include "historychart.h"

#include <array>
#include <optional>

// The value ranges the lanes are drawn with, from one drawing to the next: round steps around
// the values in view, the voltages at least 0 to 5 V, as many grid lines as labels
// `labelHeight` high fit into `laneHeight`. Without readings in view (the board silent) a lane
// keeps the range it last had from readings, or else takes that of the session before the view.
class LaneRanges {
public:
    std::array<ValueRange, kLanes> update(const ChartView &view, const ChartColumns &columns,
                                          double laneHeight = 0, double labelHeight = 0);

private:
    std::array<std::optional<ValueRange>, kLanes> m_fromReadings;
};
