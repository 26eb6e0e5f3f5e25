// SPDX-License-Identifier: MIT
#include "spanstatistics.h"

#include <algorithm>

// Walks the stretch from left to right, taking a block of the summary where one fits and single
// ticks elsewhere. Both ways feed the same extent, sum and count of each series, so they can
// alternate freely. `end` is cut to the store's size, and an empty stretch gives empty extents and
// counts of 0.
SpanStatistics spanStatistics(const HistoryStore &store, std::size_t first, std::size_t end) {
    const auto &ticks = store.ticks();
    const TickPyramid &pyramid = store.pyramid();
    end = std::min(end, ticks.size());
    SpanStatistics out;
    // appendExtent() also tracks whether the low came before the high; the statistics do not use
    // that.
    bool ignored = true;
    for (std::size_t i = first; i < end;) {
        // The largest block with sums that begins here and ends in time; else this one tick.
        std::size_t level = pyramid.levels();
        // `level` stands one above the block being tried, so arriving at kSumsLevel means that no
        // block with sums fits here.
        while (level > TickPyramid::kSumsLevel && !pyramid.blockWithin(level - 1, i, end))
            --level;
        if (level == TickPyramid::kSumsLevel) {
            for (std::size_t k = 0; k < kSeriesCount; ++k)
                if (const auto v = seriesValue(ticks[i], Series(k))) {
                    appendExtent(out[k].extent, ignored, {float(*v), float(*v)}, true);
                    out[k].sum += *v;
                    ++out[k].count;
                }
            ++i;
            continue;
        }
        const std::size_t l = level - 1;
        // The block begins at tick `i`, so the division leaves no remainder.
        const std::size_t index = i / TickPyramid::blockTicks(l);
        const TickSummary &block = pyramid.block(l, index);
        const SeriesSums &sums = pyramid.sums(l, index);
        for (std::size_t k = 0; k < kSeriesCount; ++k) {
            appendExtent(out[k].extent, ignored, block.extents[k], true);
            out[k].sum += sums.sum[k];
            out[k].count += sums.count[k];
        }
        i = pyramid.blockEnd(l, i);
    }
    return out;
}
