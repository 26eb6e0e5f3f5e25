// SPDX-License-Identifier: MIT
#include "laneranges.h"

#include <algorithm>

std::array<ValueRange, kLanes> LaneRanges::update(const ChartView &view,
                                                  const ChartColumns &columns,
                                                  const std::array<Extent, kLanes> &alsoShown) {
    std::array<ValueRange, kLanes> ranges;
    for (int lane = 0; lane < kLanes; ++lane) {
        const std::optional<ValueRange> fiveVolts =
            Lane(lane) == Lane::Freq ? std::nullopt : std::optional(ValueRange{0, 5, 1});
        Extent shown = columns.extent(Lane(lane));
        const Extent &also = alsoShown[std::size_t(lane)];
        shown.low = std::min(shown.low, also.low);
        shown.high = std::max(shown.high, also.high);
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
