// SPDX-License-Identifier: MIT
#include "historystore.h"

#include <algorithm>

// Keeps the ticks in one vector sorted by time, which both searches rely on, and hands each new
// tick to the summary as it is stored. lowerBound() finds the place by halving. nearest() builds
// on it and weighs the two ticks on either side.
void HistoryStore::append(const HistoryTick &tick) {
    HistoryTick t = tick;
    // The steady clock never goes back; this keeps the search sound if a caller's does.
    if (!m_ticks.empty())
        t.sessionMs = std::max(t.sessionMs, m_ticks.back().sessionMs);
    m_ticks.push_back(t);
    // Both pointers are taken after the push, which may have moved the vector's contents.
    m_pyramid.add(m_ticks.back(), m_ticks.size() > 1 ? &m_ticks[m_ticks.size() - 2] : nullptr);
}

std::size_t HistoryStore::lowerBound(std::int64_t sessionMs) const {
    const auto it =
        std::lower_bound(m_ticks.begin(), m_ticks.end(), sessionMs,
                         [](const HistoryTick &t, std::int64_t ms) { return t.sessionMs < ms; });
    return static_cast<std::size_t>(it - m_ticks.begin());
}

std::optional<std::size_t> HistoryStore::nearest(std::int64_t sessionMs) const {
    if (m_ticks.empty())
        return std::nullopt;
    const std::size_t i = lowerBound(sessionMs);
    if (i == m_ticks.size())
        return i - 1;
    // On a tie the earlier tick wins: for 150 between ticks at 100 and 200 both distances are 50,
    // and the one at 100 is returned.
    if (i > 0 && sessionMs - m_ticks[i - 1].sessionMs <= m_ticks[i].sessionMs - sessionMs)
        return i - 1;
    return i;
}
