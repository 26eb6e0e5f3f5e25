// SPDX-License-Identifier: MIT
#pragma once

// The chart's coordinates, free of any widget: a span of the session's clock and a range of
// values mapped into a rectangle of pixels.

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

struct TimeRange {
    std::int64_t fromMs = 0, toMs = 0; // on the session's clock
};
struct ValueRange {
    double low = 0, high = 1;
    double step = 1; // between grid lines
};

using Polyline = std::vector<QPointF>;

// Maps the session's clock and a lane's values into a rectangle of pixels. (Inline: called for
// each tick or block the chart walks.)
class ChartScale {
public:
    ChartScale(TimeRange time, ValueRange values, QRectF rect)
        : m_time(time), m_values(values), m_rect(rect) {}
    double x(std::int64_t sessionMs) const {
        const double span = double(std::max<std::int64_t>(1, m_time.toMs - m_time.fromMs));
        return m_rect.left() + double(sessionMs - m_time.fromMs) / span * m_rect.width();
    }
    double y(double value) const {
        const double span = m_values.high > m_values.low ? m_values.high - m_values.low : 1.0;
        return m_rect.bottom() - (value - m_values.low) / span * m_rect.height();
    }
    std::int64_t msAt(double x) const {
        const double span = double(m_time.toMs - m_time.fromMs);
        const double width = m_rect.width() > 0 ? m_rect.width() : 1.0;
        return m_time.fromMs + std::llround((x - m_rect.left()) / width * span);
    }
    TimeRange time() const { return m_time; }
    QRectF rect() const { return m_rect; }

private:
    TimeRange m_time;
    ValueRange m_values;
    QRectF m_rect;
};
