// SPDX-License-Identifier: MIT
#include "lanescalelayer.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

namespace {

const char *laneTitle(int lane) {
    switch (lane) {
    case 0:
        return "ADC2 (V)";
    case 1:
        return "ADC3 wie angezeigt (V)";
    default:
        return "Frequenz (kHz)";
    }
}

QString number(double value, double step) {
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator); // "1.004" would read as a fraction
    return locale.toString(value, 'f', decimals);
}

} // namespace

void LaneScaleLayer::draw(QPainter &p, const ChartFrame &frame) {
    const QFontMetrics fm(p.font());
    const ChartStyle &style = frame.style;
    for (int i = 0; i < kLanes; ++i) {
        const QRectF lane = frame.lane(i);
        const ValueRange values = frame.ranges[std::size_t(i)];
        const ChartScale scale = frame.laneScale(i);
        const bool adc3 = Lane(i) == Lane::Adc3;

        const QString title = QString::fromUtf8(laneTitle(i));
        const QRectF titleRect = ChartFrame::legendRect(lane);
        p.setPen(style.lineColour(Lane(i)));
        p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, title);
        if (adc3) {
            p.setPen(style.colours.pwm);
            p.drawText(titleRect.adjusted(fm.horizontalAdvance(title + QLatin1Char(' ')), 0, 0, 0),
                       Qt::AlignLeft | Qt::AlignBottom,
                       QStringLiteral("- - PWM (0 bis 255, rechts)"));
        }
        for (double v = values.low; v <= values.high + values.step / 2; v += values.step) {
            const double y = scale.y(v);
            p.setPen(QPen(style.grid, 0, Qt::DotLine));
            p.drawLine(QPointF(lane.left(), y), QPointF(lane.right(), y));
            p.setPen(style.text);
            p.drawText(QRectF(0, y - fm.height() / 2.0, lane.left() - 4, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, number(v, values.step));
        }
        p.setPen(style.grid);
        p.drawRect(lane);
        if (adc3) {
            const ChartScale pwmScale = frame.pwmScale();
            p.setPen(style.colours.pwm);
            for (int v : {0, 85, 170, 255})
                p.drawText(QRectF(lane.right() + 4, pwmScale.y(v) - fm.height() / 2.0,
                                  frame.plot.left(), fm.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, QString::number(v));
        }
    }
}
