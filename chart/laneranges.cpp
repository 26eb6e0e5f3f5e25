// SPDX-License-Identifier: MIT
#include "laneranges.h"

std::array<ValueRange, kLanes> LaneRanges::update(const ChartView &view,
                                                  const ChartColumns &columns) {
    std::array<ValueRange, kLanes> ranges;
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::optional<ValueRange> fiveVolts =
            Lane(lane) == Lane::Freq ? std::nullopt : std::optional(ValueRange{0, 5, 1});
        const Extent shown = columns.extent(Lane(lane));
        auto &real = m_fromReadings[std::size_t(lane)];
        if (!shown.empty())
            real = rangeAround(shown, fiveVolts);
        else if (!real) {
            const Extent before = seriesExtent(
                view.store(), Lane(lane), {view.sessionRange().fromMs, view.visibleRange().fromMs},
                view.tickLimit());
            if (!before.empty())
                real = rangeAround(before, fiveVolts);
        }
        ranges[std::size_t(lane)] = real ? *real : rangeAround(shown, fiveVolts);
    }
    return ranges;
}
