// SPDX-License-Identifier: MIT
#include "historychart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Round bounds and a step of 1, 2 or 5 times a power of ten, about `lines` grid lines.
ValueRange niceRange(double low, double high, int lines = 5) {
    // Equal bounds would make the step's logarithm one of zero, so they are spread by 1 %, at
    // least by 1: 5 to 5 becomes 4 to 6, 500 to 500 becomes 495 to 505.
    if (!(high > low)) {
        const double pad = std::max(1.0, std::abs(low) * 0.01);
        low -= pad;
        high += pad;
    }
    // For 0 to 730 and 5 lines: raw is 146, power 100, and 2 is the first factor that reaches it,
    // so the step is 200 and the range 0 to 800.
    const double raw = (high - low) / std::max(1, lines);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

} // namespace

std::vector<MarkLabel> markLabels(const std::vector<SensitivityMark> &marks, double rightEdge,
                                  const std::function<double(const QString &)> &textWidth) {
    constexpr double kPad = 3;
    std::vector<MarkLabel> labels;
    auto text = [](int from, int to, bool merged) {
        return merged ? QStringLiteral("×%1→×%2").arg(from).arg(to) : QStringLiteral("×%1").arg(to);
    };
    // Needs the marks sorted by x. Each round handles a group of marks, i up to j, whether or not
    // its label is kept.
    for (std::size_t i = 0; i < marks.size();) {
        // Takes in the marks that fall under this label, until it fits before the next.
        std::size_t j = i + 1;
        QString label = text(marks[i].from, marks[i].sensitivity, false);
        const double x = marks[i].x + kPad;
        // The width is taken anew each time, since a merged label is wider. With widths of 12 and
        // then 30, marks at 100 and 110 merge (110 < 118), while one at 140 starts its own group
        // (140 > 136).
        while (j < marks.size() && marks[j].x < x + textWidth(label) + kPad) {
            label = text(marks[i].from, marks[j].sensitivity, true);
            ++j;
        }
        const double right = x + textWidth(label);
        const bool clear =
            labels.empty() || labels.back().x + textWidth(labels.back().text) + kPad <= x;
        if (right <= rightEdge && clear)
            labels.push_back({x, label});
        i = j;
    }
    return labels;
}

// The end index is exclusive, so looking up toMs + 1 takes in a tick exactly at toMs.
SpanStatistics statisticsIn(const HistoryStore &store, TimeRange time, std::size_t limit) {
    const std::size_t count = std::min(limit, store.size());
    const std::size_t first = std::min(store.lowerBound(time.fromMs), count);
    const std::size_t end = std::min(store.lowerBound(time.toMs + 1), count);
    return spanStatistics(store, first, end);
}

// Works out the statistics of all series to return one; for several, call statisticsIn() once.
Extent seriesExtent(const HistoryStore &store, Series series, TimeRange time, std::size_t limit) {
    return statisticsIn(store, time, limit)[std::size_t(series)].extent;
}

ValueRange rangeAround(Extent values, std::optional<ValueRange> atLeast, double height,
                       double labelHeight) {
    // An empty extent has its low above its high, so `atLeast` alone decides then.
    double low = values.low;
    double high = values.high;
    if (atLeast) {
        low = std::min(low, atLeast->low);
        high = std::max(high, atLeast->high);
    }
    if (low > high) { // nothing to show
        low = 0;
        high = 1;
    }
    ValueRange range = niceRange(low, high);
    // Labels a little more than their height apart, or fewer of them: down to the two ends.
    for (int lines = 4; lines >= 1 && height > 0; --lines) {
        const double steps = std::round((range.high - range.low) / range.step);
        if (steps <= 1 || height / steps >= labelHeight * 1.15)
            break;
        range = niceRange(low, high, lines);
    }
    return range;
}

std::int64_t timeGridStepMs(TimeRange time, double widthPx) {
    static constexpr std::int64_t kSteps[] = {
        1'000, 2'000, 5'000, 10'000, 15'000, 30'000, 60'000, 120'000, 300'000, 600'000, 900'000,
        1'800'000, 3'600'000, 7'200'000, 10'800'000, 21'600'000, 43'200'000, 86'400'000,
        // Days, a week, a fortnight, a month and a quarter of days, for sessions of months.
        172'800'000, 604'800'000, 1'209'600'000, 2'592'000'000, 7'776'000'000};
    // Ten minutes over 800 pixels are 750 ms a pixel: a minute would be 80 pixels, so two minutes,
    // 160 pixels, is taken. An empty span or width counts as 1.
    const double perPx =
        double(std::max<std::int64_t>(1, time.toMs - time.fromMs)) / std::max(1.0, widthPx);
    for (std::int64_t s : kSteps)
        if (s / perPx >= 100)
            return s;
    return kSteps[std::size(kSteps) - 1];
}
