// SPDX-License-Identifier: MIT
#include "historychart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// Turns stored ticks into pixel geometry. The store finds the ticks of a time range by index,
// ChartScale maps them to pixels, and the line builders start a new polyline wherever a value is
// missing. laneRange() collects a lane's extremes and lets niceRange() round them into the bounds
// and grid step a scale is built from. msAt() is the way back from a pixel to a time and treats a
// plot without width as one pixel wide, to keep the division defined.
std::int64_t ChartScale::msAt(double x) const {
    const double span = double(m_time.toMs - m_time.fromMs);
    const double width = m_rect.width() > 0 ? m_rect.width() : 1.0;
    return m_time.fromMs + std::llround((x - m_rect.left()) / width * span);
}

namespace {

// The indices to look at for `time`: the visible ticks and one beyond each edge.
std::pair<std::size_t, std::size_t> visibleIndices(const HistoryStore &store, TimeRange time) {
    std::size_t first = store.lowerBound(time.fromMs);
    std::size_t last = store.lowerBound(time.toMs + 1); // one past the visible ones
    // At either end of the store there is no neighbour to add; an empty store gives first == last.
    if (first > 0)
        --first;
    if (last < store.size())
        ++last;
    return {first, last};
}

// Builds the polylines of one value per tick, thinned to first, lowest, highest and last for
// each pixel column.
template <typename Value>
std::vector<Polyline> thinnedLines(const HistoryStore &store, TimeRange time,
                                   const ChartScale &scale, Value value) {
    std::vector<Polyline> lines;
    const auto [first, last] = visibleIndices(store, time);
    Polyline line;
    struct Column {
        // A start value that lies outside the plot's columns, so the first tick opens a new one.
        long index = std::numeric_limits<long>::min();
        QPointF first, low, high, last;
        int lowAt = 0, highAt = 0, count = 0; // when the extremes came, in the column's ticks
    } col;
    auto flushColumn = [&] {
        if (col.count == 0)
            return;
        // The extremes go out in the order they came, so the line keeps its course: values 3, 9,
        // 1, 4, 5 in one column leave 3, 9, 1, 5.
        const bool lowFirst = col.lowAt <= col.highAt;
        const std::array<QPointF, 4> pts{col.first, lowFirst ? col.low : col.high,
                                         lowFirst ? col.high : col.low, col.last};
        // A column with a single tick holds the same point four times; only one is kept.
        for (const QPointF &p : pts)
            if (line.empty() || line.back() != p)
                line.push_back(p);
        // This resets the index too, so the tick after a gap opens a new column even within the
        // same pixel, and nothing is joined across the gap.
        col = Column{};
    };
    auto endLine = [&] {
        flushColumn();
        if (!line.empty())
            lines.push_back(std::move(line));
        // A moved-from vector has no specified content, so the next line starts from a fresh one.
        line = Polyline{};
    };
    const auto &ticks = store.ticks();
    for (std::size_t i = first; i < last; ++i) {
        const std::optional<double> v = value(ticks[i]);
        if (!v) {
            endLine();
            continue;
        }
        const QPointF p(scale.x(ticks[i].sessionMs), scale.y(*v));
        // Floored before the conversion, so columns left of zero are a full pixel wide as well:
        // -0.3 falls in column -1.
        const long index = std::lround(std::floor(p.x()));
        if (index != col.index) {
            flushColumn();
            col.index = index;
            col.first = col.low = col.high = p;
        }
        // Pixel y grows downwards, so the comparisons are the reverse of the values'.
        if (p.y() > col.low.y()) { // further down: a smaller value
            col.low = p;
            col.lowAt = col.count;
        }
        if (p.y() < col.high.y()) {
            col.high = p;
            col.highAt = col.count;
        }
        col.last = p;
        ++col.count;
    }
    endLine();
    return lines;
}

} // namespace

std::vector<Polyline> lanePolylines(const HistoryStore &store, Lane lane, TimeRange time,
                                    const ChartScale &scale) {
    return thinnedLines(store, time, scale,
                        [lane](const HistoryTick &t) { return laneValue(t, lane); });
}

std::vector<Polyline> pwmSteps(const HistoryStore &store, TimeRange time, const ChartScale &scale) {
    std::vector<Polyline> lines;
    const auto [first, last] = visibleIndices(store, time);
    const auto &ticks = store.ticks();
    Polyline line;
    auto add = [&line](QPointF p) {
        const std::size_t n = line.size();
        // The last point moves along only once two already lie at this height: at x = 1, 2, 3 the
        // points 1 and 3 remain.
        if (n >= 2 && line[n - 2].y() == p.y() && line[n - 1].y() == p.y())
            line.back() = p; // a flat stretch needs only its ends
        else
            line.push_back(p);
    };
    for (std::size_t i = first; i < last; ++i) {
        const std::optional<int> pwm = ticks[i].pwmSetting();
        if (!pwm) {
            if (!line.empty())
                lines.push_back(std::move(line));
            line = Polyline{};
            continue;
        }
        const QPointF p(scale.x(ticks[i].sessionMs), scale.y(*pwm));
        if (!line.empty() && line.back().y() != p.y())
            add({p.x(), line.back().y()}); // the step: across, then up or down
        add(p);
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::vector<SensitivityMark> sensitivityMarks(const HistoryStore &store, TimeRange time,
                                              const ChartScale &scale) {
    std::vector<SensitivityMark> marks;
    const auto &ticks = store.ticks();
    // Starts at 1 or later because each tick is compared with the one before it. That one may lie
    // outside the range, so a change right at the left edge is still marked.
    std::size_t i = std::max<std::size_t>(store.lowerBound(time.fromMs), 1);
    const std::size_t end = store.lowerBound(time.toMs + 1);
    for (; i < end; ++i)
        if (ticks[i].sensitivity != ticks[i - 1].sensitivity)
            marks.push_back({scale.x(ticks[i].sessionMs), ticks[i].sensitivity});
    return marks;
}

ValueRange niceRange(double low, double high, int lines) {
    // Equal bounds would leave no span to take a logarithm of. A constant 500 is padded by 5 to
    // 495 and 505, which gives 494 to 506 in steps of 2.
    if (!(high > low)) {
        const double pad = std::max(1.0, std::abs(low) * 0.01);
        low -= pad;
        high += pad;
    }
    const double raw = (high - low) / std::max(1, lines);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Taken when even 5 * power is too small: 0 to 3.7 over 5 lines gives raw = 0.74 and power =
    // 0.1, so the step is 1 and the range 0 to 4.
    double step = power * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

ValueRange laneRange(const HistoryStore &store, Lane lane, TimeRange time,
                     std::optional<ValueRange> atLeast) {
    // Inverted infinities let the first reading set both bounds; if they are still inverted at the
    // end, there was neither a reading nor an atLeast.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    const auto &ticks = store.ticks();
    const std::size_t end = store.lowerBound(time.toMs + 1);
    for (std::size_t i = store.lowerBound(time.fromMs); i < end; ++i)
        if (const auto v = laneValue(ticks[i], lane)) {
            low = std::min(low, *v);
            high = std::max(high, *v);
        }
    // This can only widen the range, so readings beyond atLeast stay in view.
    if (atLeast) {
        low = std::min(low, atLeast->low);
        high = std::max(high, atLeast->high);
    }
    if (low > high) // nothing to show
        return niceRange(0, 1);
    return niceRange(low, high);
}

std::int64_t timeGridStepMs(TimeRange time, double widthPx) {
    static constexpr std::int64_t kSteps[] = {
        1'000,     2'000,     5'000,      10'000,     15'000,     30'000,
        60'000,    120'000,   300'000,    600'000,    900'000,    1'800'000,
        3'600'000, 7'200'000, 10'800'000, 21'600'000, 43'200'000, 86'400'000};
    // Milliseconds per pixel; the lower limits keep an empty range or a plot without width from
    // dividing by zero.
    const double perPx =
        double(std::max<std::int64_t>(1, time.toMs - time.fromMs)) / std::max(1.0, widthPx);
    // The first step at least 100 pixels wide wins: ten minutes over 600 pixels are 1,000 ms a
    // pixel, so one minute (60 pixels) is too narrow and two minutes (120) fit.
    for (std::int64_t s : kSteps)
        if (s / perPx >= 100)
            return s;
    // Very long ranges stay at one day, even where its lines are closer than 100 pixels.
    return kSteps[std::size(kSteps) - 1];
}
