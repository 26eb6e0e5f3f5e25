// SPDX-License-Identifier: MIT
#pragma once

#include "chartcolumns.h"
#include "chartscale.h"
#include "chartstyle.h"
#include "chartview.h"
#include "historychart.h"

#include <QRectF>
#include <QSizeF>

#include <array>

class QFontMetrics;

// What the layers of one drawing of the chart share: the view, its visible ticks in pixel
// columns, the style, where the plot lies, and the value range each lane is drawn with.
struct ChartFrame {
    const ChartView &view;
    const ChartColumns &columns;
    const ChartStyle &style;
    QRectF plot;
    TimeRange time;
    std::array<ValueRange, kLanes> ranges;
    double laneGap = kLaneGap;

    // The plot inside `size`: room for the value labels left and right, the times beneath.
    static QRectF plotIn(QSizeF size, const QFontMetrics &fm);
    // A line of the font in the gap above a lane.
    static double legendLineFor(const QFontMetrics &fm);
    // The gap above each lane of a plot `plotHeight` high: a line for its legend entries and one
    // under it for notes on the lane (its statistics); the legend's line alone where the lanes
    // would be too low for their scales then.
    static double laneGapFor(const QFontMetrics &fm, double plotHeight);
    // A lane's frame in `plot`; its legend and the line under it go in the gap above it.
    static QRectF laneRect(QRectF plot, int lane, double gap = kLaneGap);
    // The lines in the `gap` above a lane: its legend, and under it a line of notes on it (none
    // high where the gap holds the legend alone).
    static QRectF legendRect(QRectF lane, double gap, const QFontMetrics &fm);
    static QRectF underLegendRect(QRectF lane, double gap, const QFontMetrics &fm);
    QRectF lane(int lane) const { return laneRect(plot, lane, laneGap); }
    // Where a lane's values go: a little inside its frame, so a line at a bound stays visible.
    static QRectF valueArea(QRectF lane) { return lane.adjusted(0, 4, 0, -4); }
    // The lane's values over the visible time.
    ChartScale laneScale(int lane) const;
    // The PWM setting's 0 to 255 in the ADC3 lane.
    ChartScale pwmScale() const;

    static constexpr double kLegendLine = 16;
    static constexpr double kLaneGap = 2 * kLegendLine + 2;
};
