// SPDX-License-Identifier: MIT
#include "laneranges.h"

// Chooses each lane's value range for one drawing and keeps it in m_fromReadings for the next.
// Readings in view set the range afresh; without them the kept one stands, and only where there is
// none either is the session before the view searched.
std::array<ValueRange, kLanes> LaneRanges::update(const ChartView &view,
                                                  const ChartColumns &columns, double laneHeight,
                                                  double labelHeight) {
    const auto around = [&](Extent e, std::optional<ValueRange> atLeast) {
        return rangeAround(e, atLeast, laneHeight, labelHeight);
    };
    std::array<ValueRange, kLanes> ranges;
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::optional<ValueRange> fiveVolts =
            Lane(lane) == Lane::Freq ? std::nullopt : std::optional(ValueRange{0, 5, 1});
        const Extent shown = columns.extent(Lane(lane));
        auto &real = m_fromReadings[std::size_t(lane)];
        if (!shown.empty())
            real = around(shown, fiveVolts);
        else if (!real) {
            const Extent before = seriesExtent(
                view.store(), Lane(lane), {view.sessionRange().fromMs, view.visibleRange().fromMs},
                view.tickLimit());
            if (!before.empty())
                real = around(before, fiveVolts);
        }
        // With no reading in view or before it, the range comes from an empty extent and is not
        // kept, so the next drawing searches again.
        ranges[std::size_t(lane)] = real ? *real : around(shown, fiveVolts);
    }
    return ranges;
}
