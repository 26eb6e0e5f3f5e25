// SPDX-License-Identifier: MIT
#include "chartframe.h"

#include <QFontMetrics>
#include <QString>

namespace {

const ValueRange kPwmValues{0, 255, 85};

} // namespace

QRectF ChartFrame::plotIn(QSizeF size, const QFontMetrics &fm) {
    const int labels = fm.horizontalAdvance(QStringLiteral("00000")) + 8;
    const double bottom = fm.height() + 8;
    return QRectF(labels, 4, size.width() - 2.0 * labels, size.height() - 4 - bottom);
}

QRectF ChartFrame::laneRect(QRectF plot, int lane) {
    const double h = (plot.height() - (kLanes - 1) * kLaneGap) / kLanes;
    return QRectF(plot.left(), plot.top() + lane * (h + kLaneGap) + kLaneGap, plot.width(),
                  h - kLaneGap);
}

QRectF ChartFrame::legendRect(QRectF lane) {
    return QRectF(lane.left(), lane.top() - kLaneGap, lane.width(), kLegendLine);
}

QRectF ChartFrame::underLegendRect(QRectF lane) {
    return QRectF(lane.left(), lane.top() - kLaneGap + kLegendLine, lane.width(), kLegendLine);
}

ChartScale ChartFrame::laneScale(int lane) const {
    return ChartScale(time, ranges[std::size_t(lane)], valueArea(this->lane(lane)));
}

ChartScale ChartFrame::pwmScale() const {
    return ChartScale(time, kPwmValues, valueArea(lane(int(Lane::Adc3))));
}
