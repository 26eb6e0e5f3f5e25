// SPDX-License-Identifier: MIT
#include "lanescalelayer.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <vector>

namespace {

QString number(double value, double step) {
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator); // "1.004" would read as a fraction
    return locale.toString(value, 'f', decimals);
}

// The labels' values on the PWM's scale: as many quarters of 255 as stand apart.
std::vector<int> pwmLabels(double laneHeight, double labelHeight) {
    if (laneHeight / 3 >= labelHeight * 1.15)
        return {0, 85, 170, 255};
    if (laneHeight / 2 >= labelHeight * 1.15)
        return {0, 128, 255};
    return {0, 255};
}

} // namespace

void LaneScaleLayer::draw(QPainter &p, const ChartFrame &frame) {
    const QFontMetrics fm(p.font());
    const ChartStyle &style = frame.style;
    for (int i = 0; i < kLanes; ++i) {
        const QRectF lane = frame.lane(i);
        const ValueRange values = frame.ranges[std::size_t(i)];
        const ChartScale scale = frame.laneScale(i);
        // A label only where it stands clear of the one below it (the range has room for
        // them all, unless the lane is lower than two lines).
        double clearAbove = lane.bottom() + fm.height();
        for (double v = values.low; v <= values.high + values.step / 2; v += values.step) {
            const double y = scale.y(v);
            p.setPen(QPen(style.grid, 0, Qt::DotLine));
            p.drawLine(QPointF(lane.left(), y), QPointF(lane.right(), y));
            const QRectF label(0, y - fm.height() / 2.0, lane.left() - 4, fm.height());
            if (label.bottom() > clearAbove)
                continue;
            p.setPen(style.text);
            p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, number(v, values.step));
            clearAbove = label.top();
        }
        p.setPen(style.grid);
        p.drawRect(lane);
        if (Lane(i) == Lane::Adc3) {
            const ChartScale pwmScale = frame.pwmScale();
            p.setPen(style.colours.pwm);
            for (int v : pwmLabels(ChartFrame::valueArea(lane).height(), fm.height()))
                p.drawText(QRectF(lane.right() + 4, pwmScale.y(v) - fm.height() / 2.0,
                                  frame.plot.left(), fm.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, QString::number(v));
        }
    }
}
