// SPDX-License-Identifier: MIT
#pragma once

// The lowest, highest and mean value of each series over a stretch of the store's ticks, read
// from the summary's blocks where they fit, so a year costs a few dozen blocks and the ticks
// at its two ends.

#include "historystore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

struct SeriesStatistics {
    Extent extent;
    double sum = 0;
    std::uint64_t count = 0; // ticks with a value

    std::optional<double> mean() const {
        return count ? std::optional(sum / double(count)) : std::nullopt;
    }
};

using SpanStatistics = std::array<SeriesStatistics, kSeriesCount>;

// Over the ticks `first` up to (not with) `end`.
SpanStatistics spanStatistics(const HistoryStore &store, std::size_t first, std::size_t end);
