// SPDX-License-Identifier: MIT
#include "chartframe.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace {

// Works out where things lie in the chart: the plot within the widget, the text lines above each
// lane, and the scales that map time and values into a lane. The static functions need only sizes
// and the font; the scales also use the frame's time and ranges.
const ValueRange kPwmValues{0, 255, 85};

} // namespace

QRectF ChartFrame::plotIn(QSizeF size, const QFontMetrics &fm) {
    const int labels = fm.horizontalAdvance(QStringLiteral("00000")) + 8;
    const double bottom = fm.height() + 8;
    // The label width comes off twice, once for each side.
    return QRectF(labels, 4, size.width() - 2.0 * labels, size.height() - 4 - bottom);
}

double ChartFrame::legendLineFor(const QFontMetrics &fm) {
    return std::max(kLegendLine, fm.height() + 4.0);
}

double ChartFrame::laneGapFor(const QFontMetrics &fm, double plotHeight) {
    const double line = legendLineFor(fm);
    // Each lane's height with both lines above it: room for three labels at least.
    const double lane = plotHeight / kLanes - 2 * line;
    // With a font 14 high a line is 18. A share of 78 of the plot's height leaves 42, just three
    // labels, and gives a gap of 36; a smaller share gives 18.
    return lane >= 3 * fm.height() ? 2 * line : line;
}

QRectF ChartFrame::laneRect(QRectF plot, int lane, double gap) {
    const double h = (plot.height() - (kLanes - 1) * gap) / kLanes;
    return QRectF(plot.left(), plot.top() + lane * (h + gap) + gap, plot.width(), h - gap);
}

QRectF ChartFrame::legendRect(QRectF lane, double gap, const QFontMetrics &fm) {
    return QRectF(lane.left(), lane.top() - gap, lane.width(), std::min(gap, legendLineFor(fm)));
}

QRectF ChartFrame::underLegendRect(QRectF lane, double gap, const QFontMetrics &fm) {
    const double line = std::min(gap, legendLineFor(fm));
    return QRectF(lane.left(), lane.top() - gap + line, lane.width(), gap - line);
}

ChartScale ChartFrame::laneScale(int lane) const {
    return ChartScale(time, ranges[std::size_t(lane)], valueArea(this->lane(lane)));
}

ChartScale ChartFrame::pwmScale() const {
    // Shares the ADC3 lane's area but not its range.
    return ChartScale(time, kPwmValues, valueArea(lane(int(Lane::Adc3))));
}
