// SPDX-License-Identifier: MIT
#include "tickpyramid.h"

// Condenses the ticks into levels of ever larger blocks, so that a long stretch can be read from a
// few entries. Each tick becomes a summary and sums of its own, which TickPyramid::add() merges
// into the last block of each level or uses to begin a new one. Merging depends on order: the
// argument has to be the later part, or the low-first bits and the place of a missed tick come out
// wrong. Levels from kSumsLevel up carry sums beside their summaries.
TickSummary TickSummary::of(const HistoryTick &tick, const HistoryTick *previous) {
    TickSummary s;
    for (std::size_t i = 0; i < kSeriesCount; ++i)
        if (const auto v = seriesValue(tick, Series(i)))
            s.extents[i] = {float(*v), float(*v)};
    // A single tick is its own low and high, so the order is set to low first for all four series,
    // one bit each.
    s.lowFirst = 0xF;
    if (answerOf(tick) == Answer::None)
        s.flags |= kNoAnswer;
    if (previous && previous->sensitivity != tick.sensitivity)
        s.flags |= kSensitivityChanged;
    if (previous && missedBefore(tick, *previous))
        s.flags |= kMissedBefore;
    return s;
}

// Widens `e` by an extent that comes after it in time. Say `e` is 2 to 5 and `later` 1 to 4: the
// low moves to 1, the high stays 5, so the high now comes first. Equal values change nothing,
// which keeps the earlier one.
void appendExtent(Extent &e, bool &lowFirst, const Extent &later, bool laterLowFirst) {
    if (later.empty())
        return;
    if (e.empty()) {
        e = later;
        lowFirst = laterLowFirst;
        return;
    }
    const bool lowLater = later.low < e.low;
    const bool highLater = later.high > e.high;
    if (lowLater)
        e.low = later.low;
    if (highLater)
        e.high = later.high;
    // The later part holds both ends now, so its own order applies.
    if (lowLater && highLater)
        lowFirst = laterLowFirst;
    else if (lowLater)
        lowFirst = false; // the high stays the earlier one
    else if (highLater)
        lowFirst = true;
}

void TickSummary::add(const TickSummary &later, std::size_t at) {
    if (later.flags & kMissedBefore) {
        // `at` is where the later part begins in this block: a miss at its tick 3, added at 64, is
        // held as 67. Sums beyond kMissedPastCount stop there, and that value is passed on as it
        // is instead of being added to.
        const std::size_t where =
            later.missedAt == kMissedPastCount
                ? kMissedPastCount
                : std::min<std::size_t>(at + later.missedAt, kMissedPastCount);
        // A miss before the block's very first tick is held as 0 and gives way to one further in;
        // any other place stays once set.
        if (!(flags & kMissedBefore) || missedAt == 0)
            missedAt = std::uint16_t(where);
    }
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        bool first = lowFirstOf(Series(i));
        appendExtent(extents[i], first, later.extents[i], later.lowFirstOf(Series(i)));
        const unsigned bit = 1u << i;
        lowFirst = std::uint8_t(first ? (lowFirst | bit) : (lowFirst & ~bit));
    }
    // Has to come last, as the test above needs this block's flags from before the merge.
    flags |= later.flags;
}

SeriesSums SeriesSums::of(const HistoryTick &tick) {
    SeriesSums s;
    for (std::size_t i = 0; i < kSeriesCount; ++i)
        if (const auto v = seriesValue(tick, Series(i))) {
            // A reading that did not arrive adds to neither the sum nor the count, so it does not
            // pull a mean towards 0.
            s.sum[i] = *v;
            s.count[i] = 1;
        }
    return s;
}

void SeriesSums::add(const SeriesSums &other) {
    for (std::size_t i = 0; i < kSeriesCount; ++i) {
        sum[i] += other.sum[i];
        count[i] += other.count[i];
    }
}

std::size_t TickPyramid::blockTicks(std::size_t level) {
    std::size_t n = kBaseTicks;
    for (std::size_t i = 0; i < level; ++i)
        n *= kFanOut;
    return n;
}

void TickPyramid::add(const HistoryTick &tick, const HistoryTick *previous) {
    const TickSummary s = TickSummary::of(tick, previous);
    const SeriesSums sums = SeriesSums::of(tick);
    // Comes before the levels are touched, because a new top level copies m_all and has to include
    // this tick.
    m_all.add(sums);
    if (m_levels.empty())
        m_levels.emplace_back();
    for (std::size_t level = 0; level < m_levels.size(); ++level) {
        std::vector<TickSummary> &blocks = m_levels[level];
        // m_ticks goes up only at the end, so here it is this tick's index. With blocks of 100,
        // index 200 gives 2, and if two blocks exist a third begins; index 199 gives 1 and joins
        // the second.
        const bool begins = m_ticks / blockTicks(level) == blocks.size();
        if (begins)
            blocks.push_back(s);
        else
            blocks.back().add(s, m_ticks % blockTicks(level));
        if (level >= kSumsLevel) {
            // Sums start at kSumsLevel, so the first entry of m_sums belongs to that level.
            std::vector<SeriesSums> &levelSums = m_sums[level - kSumsLevel];
            if (begins)
                levelSums.push_back(sums);
            else
                levelSums.back().add(sums);
        }
        // A level of two blocks gets one above it, of every tick so far.
        if (level + 1 == m_levels.size() && blocks.size() == 2) {
            // A copy, made before m_levels grows: growing may move the levels and leave `blocks`
            // dangling.
            TickSummary top = blocks[0];
            top.add(blocks[1], blockTicks(level));
            m_levels.emplace_back().push_back(top);
            if (level + 1 >= kSumsLevel)
                m_sums.emplace_back().push_back(m_all);
            // The new level already holds this tick. Without the break the loop would go on into
            // it and add the tick twice.
            break;
        }
    }
    ++m_ticks;
}

std::size_t TickPyramid::bytes() const {
    // Counts capacity, not size, so room reserved but not yet filled is included; the object
    // itself is not.
    std::size_t n = m_levels.capacity() * sizeof(std::vector<TickSummary>);
    for (const auto &level : m_levels)
        n += level.capacity() * sizeof(TickSummary);
    n += m_sums.capacity() * sizeof(std::vector<SeriesSums>);
    for (const auto &level : m_sums)
        n += level.capacity() * sizeof(SeriesSums);
    return n;
}
