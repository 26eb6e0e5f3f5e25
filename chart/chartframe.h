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
    // The gap above each lane, for its legend entries: a line of the font.
    static double laneGapFor(const QFontMetrics &fm);
    // A lane's frame in `plot`; its legend entries go in the gap above it.
    static QRectF laneRect(QRectF plot, int lane, double gap = kLaneGap);
    QRectF lane(int lane) const { return laneRect(plot, lane, laneGap); }
    // Where a lane's values go: a little inside its frame, so a line at a bound stays visible.
    static QRectF valueArea(QRectF lane) { return lane.adjusted(0, 4, 0, -4); }
    // The lane's values over the visible time.
    ChartScale laneScale(int lane) const;
    // The PWM setting's 0 to 255 in the ADC3 lane.
    ChartScale pwmScale() const;

    static constexpr double kLaneGap = 18;
};
