// SPDX-License-Identifier: MIT
#pragma once

// The history's summary for views of many ticks a pixel: blocks of 16 ticks, of 64, of 256 and
// so on, each with the lowest and highest value of every series, so a chart of a year walks a
// few thousand blocks instead of 28 million ticks; from 64 ticks on each block also has every
// series' sum, for the means of a view. Grows with the store, tick by tick.

#include "historytick.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// The lowest and highest value of a series over some ticks; empty when none of them had it.
struct Extent {
    float low = std::numeric_limits<float>::infinity();
    float high = -std::numeric_limits<float>::infinity();
    bool empty() const { return low > high; }
};

// Appends `later`'s extent to `e`, keeping which came first of the low and the high (on a
// tie the earlier tick keeps the extreme).
void appendExtent(Extent &e, bool &lowFirst, const Extent &later, bool laterLowFirst);

// Some ticks in one: each series' extent, whether its low came before its high, and whether
// any of them had no answer at all, a sensitivity other than the tick before, or ticks missed
// before it.
struct TickSummary {
    enum Flag : std::uint8_t { kNoAnswer = 1, kSensitivityChanged = 2, kMissedBefore = 4 };

    std::array<Extent, kSeriesCount> extents;
    std::uint8_t lowFirst = 0; // a bit per series
    std::uint8_t flags = 0;
    // With kMissedBefore: the place among these ticks of the first one with ticks missed
    // before it, 0 (before the first of them) only where none inside has; kMissedPastCount
    // where that place is inside but past what the field holds (only in blocks of 262,144
    // ticks and more, read where a chart column holds a week or longer).
    std::uint16_t missedAt = 0;
    static constexpr std::uint16_t kMissedPastCount = 0xFFFF;

    static TickSummary of(const HistoryTick &tick, const HistoryTick *previous);
    // Appends the ticks of `later`, which follow the `at` ticks of these.
    void add(const TickSummary &later, std::size_t at);
    // Whether ticks were missed between two of these, not only before the first.
    bool missedInside() const { return (flags & kMissedBefore) && missedAt > 0; }
    bool lowFirstOf(Series s) const { return lowFirst & (1u << unsigned(s)); }
};

// In the padding after the flags: a year's summary stays at 96 MiB.
static_assert(sizeof(TickSummary) == 36);

// Each series' sum over some ticks and how many of them had a value, for a mean. In doubles:
// a year's sum, added to tick by tick, would lose whole ticks in a float.
struct SeriesSums {
    std::array<double, kSeriesCount> sum{};
    std::array<std::uint32_t, kSeriesCount> count{};

    static SeriesSums of(const HistoryTick &tick);
    void add(const SeriesSums &other);
};

class TickPyramid {
public:
    static constexpr std::size_t kBaseTicks = 16; // ticks in a block of level 0
    static constexpr std::size_t kFanOut = 4;     // blocks of a level in one of the next
    // The lowest level whose blocks have sums: a quarter of the blocks' memory, not four.
    static constexpr std::size_t kSumsLevel = 1;
    static_assert(kSumsLevel >= 1, "a new top level takes the sums of every tick so far");

    void add(const HistoryTick &tick, const HistoryTick *previous);
    std::size_t levels() const { return m_levels.size(); }
    static std::size_t blockTicks(std::size_t level);
    // Block `index` of `level`: ticks from index * blockTicks(level) on, the last one of a level
    // holding the ticks so far.
    const TickSummary &block(std::size_t level, std::size_t index) const {
        return m_levels[level][index];
    }
    // The sums of block `index` of `level`, from kSumsLevel on.
    const SeriesSums &sums(std::size_t level, std::size_t index) const {
        return m_sums[level - kSumsLevel][index];
    }
    // Whether the block of `level` that begins at tick `from` holds only ticks before `to`:
    // whole, or the newest block with the ticks so far.
    bool blockWithin(std::size_t level, std::size_t from, std::size_t to) const {
        const std::size_t n = blockTicks(level);
        return level < m_levels.size() && from % n == 0 && (from + n <= to || to == m_ticks);
    }
    // One past the last tick of the block of `level` that begins at tick `from`.
    std::size_t blockEnd(std::size_t level, std::size_t from) const {
        return std::min(from + blockTicks(level), m_ticks);
    }
    // Bytes held, with the vectors' spare capacity.
    std::size_t bytes() const;

private:
    std::vector<std::vector<TickSummary>> m_levels;
    std::vector<std::vector<SeriesSums>> m_sums; // from kSumsLevel on
    SeriesSums m_all; // of every tick so far: a new top level's one block
    std::size_t m_ticks = 0;
};
