// SPDX-License-Identifier: MIT
#pragma once

// The history's model: the store of every tick of the session.

#include "historytick.h"
#include "tickpyramid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The ticks of a session in the order they ran, their times never decreasing, with their
// summary beside them for views of many ticks a pixel.
class HistoryStore {
public:
    void append(const HistoryTick &tick);
    const std::vector<HistoryTick> &ticks() const { return m_ticks; }
    bool empty() const { return m_ticks.empty(); }
    std::size_t size() const { return m_ticks.size(); }
    // The first tick at or after `sessionMs`; size() when there is none.
    std::size_t lowerBound(std::int64_t sessionMs) const;
    // The tick nearest to `sessionMs`, if any.
    std::optional<std::size_t> nearest(std::int64_t sessionMs) const;
    const TickPyramid &pyramid() const { return m_pyramid; }

private:
    std::vector<HistoryTick> m_ticks;
    TickPyramid m_pyramid;
};
