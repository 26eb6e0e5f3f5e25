// SPDX-License-Identifier: MIT
#include "chartcolumns.h"

#include <algorithm>
#include <cmath>

// Turns the ticks around the visible time into per-series lines, bands and marks in one pass from
// left to right, all of it done while constructing. Each step reads either one tick or one summary
// block, gathers it into the open column of each series, and then updates the bands, marks and
// extents. A finished column is flushed into the open line, and a finished line moves to the
// stored ones. The order matters: a break has to end the lines before the next item is added.
ChartColumns::ChartColumns(const HistoryStore &store, const ChartScale &scale, std::size_t limit) {
    const auto &ticks = store.ticks();
    const TickPyramid &pyramid = store.pyramid();
    const TimeRange time = scale.time();
    const std::size_t count = std::min(limit, ticks.size());
    const std::size_t first = std::min(store.lowerBound(time.fromMs), count);
    // The +1 takes in a tick exactly at the right edge. With ticks at 0, 200, 400 and 600 and a
    // view from 200 to 400, first is 1 and last is 3, one past the end; begin and end then widen
    // to 0 and 4.
    const std::size_t last = std::min(store.lowerBound(time.toMs + 1), count);
    const std::size_t begin = first > 0 ? first - 1 : first;
    const std::size_t end = last < count ? last + 1 : last;

    // Blocks of at most half a column's ticks: so each column still gathers several.
    const double perColumn = double(last - first) / std::max(1.0, scale.rect().width());
    // 6000 visible ticks over 600 pixels are 10 a column, so a level qualifies while its blocks
    // hold at most 5. If not even level 0 does, blocks stays false and ticks are read singly.
    std::size_t level = 0;
    bool blocks = false;
    for (std::size_t l = 0; l < pyramid.levels() && 2.0 * TickPyramid::blockTicks(l) <= perColumn;
         ++l) {
        level = l;
        blocks = true;
    }

    for (std::size_t i = begin; i < end;) {
        const bool visible = i >= first && i < last;
        // Null only for the store's very first tick; the first one read may have a predecessor
        // that is not drawn.
        const HistoryTick *previous = i > 0 ? &ticks[i - 1] : nullptr;
        // The largest block that begins here; a smaller one where ticks were missed inside it
        // over a pixel or more, so that the lines break there.
        const TickSummary *block = nullptr;
        std::size_t next = i + 1;
        // Counts down from level to 0, so the largest fitting block wins. Ticks outside the edges
        // are read singly, which keeps their values out of the extents.
        for (std::size_t l = level + 1; blocks && visible && l-- > 0;) {
            if (!pyramid.blockWithin(l, i, last))
                continue;
            const TickSummary &b = pyramid.block(l, i / TickPyramid::blockTicks(l));
            const std::size_t e = pyramid.blockEnd(l, i);
            if (b.missedInside() &&
                scale.x(ticks[e - 1].sessionMs) - scale.x(ticks[i].sessionMs) >= 1)
                continue;
            block = &b;
            next = e;
            break;
        }
        const TickSummary s = block ? *block : TickSummary::of(ticks[i], previous);
        const double firstX = scale.x(ticks[i].sessionMs);
        const double lastX = scale.x(ticks[next - 1].sessionMs);
        // At begin there is no line to break yet; past it, previous cannot be null.
        if (i > begin && missedBefore(ticks[i], *previous)) {
            addMissed(scale.x(previous->sessionMs), firstX);
            for (std::size_t k = 0; k < kSeriesCount; ++k)
                endLine(k);
            m_inGap = false; // a stretch without an answer ends at its last tick
        }
        if (s.missedInside() && s.missedAt == TickSummary::kMissedPastCount) {
            addMissed(firstX, lastX); // somewhere in less than a pixel
        } else if (s.missedInside()) {
            // missedAt counts from the block's first tick to the one after the break: with i at 64
            // and missedAt 3, the band runs from tick 66 to tick 67.
            const std::size_t at = i + s.missedAt;
            addMissed(scale.x(ticks[at - 1].sessionMs), scale.x(ticks[at].sessionMs));
        }
        addItem(s, firstX, lastX);
        ++m_items;

        // A stretch without an answer runs from its first such tick to the next that answered;
        // stretches less than a pixel apart are one.
        if (s.flags & TickSummary::kNoAnswer) {
            // A band that ended at 10.2 is taken up again by a stretch starting at 10.9, but not
            // by one starting at 11.5.
            if (!m_inGap && !m_gaps.empty() && firstX - m_gaps.back().toX < 1)
                m_inGap = true;
            if (m_inGap)
                m_gaps.back().toX = lastX;
            else
                m_gaps.push_back({firstX, lastX});
            m_inGap = true;
        } else if (m_inGap) {
            m_gaps.back().toX = firstX;
            m_inGap = false;
        }

        if (visible) {
            for (std::size_t k = 0; k < kSeriesCount; ++k) {
                // Only the range matters here, so the order of low and high is thrown away.
                bool ignored = true;
                appendExtent(m_extents[k], ignored, s.extents[k], true);
            }
            // A mark keeps the value before its column's first change: 1 to 10 and then 10 to 100
            // within one column become a single mark from 1 to 100. A block that ends at the value
            // it started from adds no mark.
            if (previous && (s.flags & TickSummary::kSensitivityChanged)) {
                const int from = previous->sensitivity;
                const int to = ticks[next - 1].sensitivity;
                // One mark a pixel column: from before its first change to after its last.
                if (!m_marks.empty() && std::floor(m_marks.back().x) == std::floor(firstX))
                    m_marks.back().sensitivity = to;
                else if (from != to)
                    m_marks.push_back({firstX, to, from});
            }
        }
        // Overwritten by each visible item, so the newest one's column remains. It has to be read
        // now, before a later item flushes the column.
        if (visible)
            for (std::size_t k = 0; k < kSeriesCount; ++k)
                m_lastColumn[k] = s.extents[k].empty() ? Extent{} : m_columns[k].extent;
        i = next;
    }
    // The last column and line are still open here and would otherwise be missing from the result.
    for (std::size_t k = 0; k < kSeriesCount; ++k)
        endLine(k);
}

// Joins stretches less than a pixel apart; the maximum keeps a band's right end from moving back.
void ChartColumns::addMissed(double fromX, double toX) {
    if (!m_missed.empty() && fromX - m_missed.back().toX < 1)
        m_missed.back().toX = std::max(m_missed.back().toX, toX);
    else
        m_missed.push_back({fromX, toX});
}

// An item belongs to the pixel column of its first tick, even if its last tick lies in the next
// one. A series without a value in it has its line ended, so the next value starts a new line.
void ChartColumns::addItem(const TickSummary &s, double firstX, double lastX) {
    const long index = std::lround(std::floor(firstX));
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
        const Extent &e = s.extents[k];
        if (e.empty()) {
            endLine(k);
            continue;
        }
        Column &col = m_columns[k];
        if (index != col.index) {
            flush(k);
            col.index = index;
            col.firstX = firstX;
        }
        appendExtent(col.extent, col.lowFirst, e, s.lowFirstOf(Series(k)));
        col.lastX = lastX;
    }
}

// Reduces a column to two points: if its high of 5 came before its low of 1, they are (firstX, 5)
// and (lastX, 1). The reset also clears the index, so the next item always opens a new column.
void ChartColumns::flush(std::size_t k) {
    Column &col = m_columns[k];
    if (!col.extent.empty()) {
        const Extent &e = col.extent;
        push(k, {col.firstX, col.lowFirst ? e.low : e.high});
        push(k, {col.lastX, col.lowFirst ? e.high : e.low});
    }
    col = Column{};
}

void ChartColumns::endLine(std::size_t k) {
    flush(k);
    if (!m_open[k].empty())
        m_lines[k].push_back(std::move(m_open[k]));
    m_open[k] = Line{};
}

void ChartColumns::push(std::size_t k, Point p) {
    Line &line = m_open[k];
    // A column with a single tick yields the same point twice; the second is dropped.
    if (!line.empty() && line.back().x == p.x && line.back().value == p.value)
        return;
    if (k != std::size_t(Series::Pwm)) {
        line.push_back(p);
        return;
    }
    // The setting holds until the next: across, then up or down; a flat stretch needs only its
    // ends.
    auto add = [&line](Point q) {
        const std::size_t n = line.size();
        // With 100 at x 10 and 15, another 100 at 20 moves the last point to 20 instead of adding
        // a third.
        if (n >= 2 && line[n - 2].value == q.value && line[n - 1].value == q.value)
            line.back() = q;
        else
            line.push_back(q);
    };
    // From (10, 100) to a setting of 120 at x 15, the corner (15, 100) goes in first, then (15,
    // 120).
    if (!line.empty() && line.back().value != p.value)
        add({p.x, line.back().value});
    add(p);
}

// The x values are already pixels; heights are worked out only here, so a lane's range can first
// be chosen from extent().
std::vector<Polyline> ChartColumns::lines(Series s, const ChartScale &values) const {
    std::vector<Polyline> out;
    out.reserve(m_lines[std::size_t(s)].size());
    for (const Line &line : m_lines[std::size_t(s)]) {
        Polyline &poly = out.emplace_back();
        poly.reserve(line.size());
        for (const Point &p : line)
            poly.emplace_back(p.x, values.y(p.value));
    }
    return out;
}
