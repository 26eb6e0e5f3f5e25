// SPDX-License-Identifier: MIT
#pragma once

// From the history to what the chart draws, free of any widget: the visible ticks of a lane as
// polylines in pixels, broken where a reading did not arrive and thinned to a few points a
// pixel column, the PWM steps, the sensitivity changes, and the scales.

#include "historystore.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

enum class Lane { Adc2, Adc3, Freq };

// A lane's value of a tick: ADC2 in V, ADC3 as shown, the frequency in kHz; empty for a
// reading that did not arrive. (Inline, as the scale below: called for each tick on a paint.)
inline std::optional<double> laneValue(const HistoryTick &tick, Lane lane) {
    switch (lane) {
    case Lane::Adc2:
        return tick.adc2Volts();
    case Lane::Adc3:
        return tick.adc3ShownVolts();
    case Lane::Freq:
        break;
    }
    if (const auto f = tick.freqKHz())
        return double(*f);
    return std::nullopt;
}

struct TimeRange {
    std::int64_t fromMs = 0, toMs = 0; // on the session's clock
};
struct ValueRange {
    double low = 0, high = 1;
    double step = 1; // between grid lines
};

// Maps the session's clock and a lane's values into a rectangle of pixels.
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
    std::int64_t msAt(double x) const;

private:
    TimeRange m_time;
    ValueRange m_values;
    QRectF m_rect;
};

using Polyline = std::vector<QPointF>;

// The lane's lines over `time`: one polyline for each run of ticks with the reading, with the
// tick just outside each edge so the lines reach it. Where more ticks fall in one pixel column
// than it can show, only the first, lowest, highest and last are kept, so peaks stay.
std::vector<Polyline> lanePolylines(const HistoryStore &store, Lane lane, TimeRange time,
                                    const ChartScale &scale);

// The PWM setting as a step line on a scale of 0 to 255 (empty stretches: none sent yet).
std::vector<Polyline> pwmSteps(const HistoryStore &store, TimeRange time, const ChartScale &scale);

struct SensitivityMark {
    double x = 0;
    int sensitivity = 1; // from this tick on
};
// Every tick over `time` whose sensitivity differs from the tick before.
std::vector<SensitivityMark> sensitivityMarks(const HistoryStore &store, TimeRange time,
                                              const ChartScale &scale);

// A range with round grid steps around the lane's values over `time`, never narrower than
// `atLeast` when given (0 to 5 V for the voltages).
ValueRange laneRange(const HistoryStore &store, Lane lane, TimeRange time,
                     std::optional<ValueRange> atLeast = std::nullopt);
// Round bounds and a step of 1, 2 or 5 times a power of ten, about `lines` grid lines.
ValueRange niceRange(double low, double high, int lines = 5);
// A round step of the time grid for `time` over `widthPx`, about 100 pixels apart.
std::int64_t timeGridStepMs(TimeRange time, double widthPx);
