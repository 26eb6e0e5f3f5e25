// SPDX-License-Identifier: MIT
#include "timeconstantlayer.h"

#include "volttext.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

void TimeConstantLayer::draw(QPainter &p, const ChartFrame &frame) {
    if (!m_measurement || !m_measurement->timeConstant)
        return;
    const TimeConstant &tc = *m_measurement->timeConstant;
    const int adc3 = int(Lane::Adc3);
    const QRectF lane = frame.lane(adc3);
    const ChartScale values = frame.laneScale(adc3);
    const ChartScale time(frame.time, {}, frame.plot);
    const ChartStyle &style = frame.style;
    const double width = std::max(1.0, style.lineWidth);
    const double shown = tc.sensitivity;
    const double stepX = time.x(tc.stepMs);
    const double endX = time.x(tc.endMs);
    if (endX < lane.left() || stepX > lane.right())
        return;
    p.save();
    p.setClipRect(lane.adjusted(0, -2, 0, 2));

    // The levels: before the step, a stretch as long as a fifth of the response; after it, to
    // the last reading fitted.
    p.setPen(QPen(style.colours.fit, 0, Qt::DotLine));
    const double startY = values.y(tc.startVolts * shown);
    const double endY = values.y(tc.endVolts * shown);
    p.drawLine(QPointF(stepX - std::max(20.0, (endX - stepX) / 5), startY), QPointF(stepX, startY));
    p.drawLine(QPointF(stepX, endY), QPointF(endX, endY));

    // The curve, a point every other pixel.
    Polyline curve;
    for (double x = std::max(stepX, lane.left() - 2); x < std::min(endX, lane.right() + 2); x += 2)
        curve.emplace_back(x, values.y(tc.voltsAt(time.msAt(x)) * shown));
    curve.emplace_back(endX, values.y(tc.voltsAt(tc.endMs) * shown));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(style.colours.fit, 2 * width));
    p.drawPolyline(curve.data(), int(curve.size()));

    // 63 % of the way, one time constant after the step.
    const std::int64_t atTau = tc.stepMs + std::llround(tc.tauSeconds * 1000);
    const QPointF tauPoint(time.x(atTau), values.y(tc.voltsAt(atTau) * shown));
    p.setBrush(style.colours.fit);
    p.drawEllipse(tauPoint, 3 * width, 3 * width);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);

    // "τ ≈ 1,18 s (0,12 V → 4,87 V)" beside that point, inside the lane, on the background.
    const QString dp = QLocale().decimalPoint();
    const QString label =
        QStringLiteral("%1 (%2 V → %3 V)")
            .arg(timeConstantText(tc.tauSeconds), voltnumber(tc.startVolts * shown, dp),
                 voltnumber(tc.endVolts * shown, dp));
    const QFontMetrics fm(p.font());
    QRectF box(0, 0, fm.horizontalAdvance(label) + 8, fm.height() + 4);
    const bool rising = tc.endVolts >= tc.startVolts;
    box.moveLeft(tauPoint.x() + 8);
    if (box.right() > lane.right())
        box.moveRight(tauPoint.x() - 8);
    box.moveLeft(std::max(box.left(), lane.left() + 2));
    // Off the curve: below it while it rises, above it while it falls.
    box.moveTop(rising ? tauPoint.y() + 6 : tauPoint.y() - 6 - box.height());
    if (box.bottom() > lane.bottom())
        box.moveBottom(lane.bottom() - 2);
    if (box.top() < lane.top())
        box.moveTop(lane.top() + 2);
    p.fillRect(box, style.background);
    p.setPen(QPen(style.colours.fit, width));
    p.drawRect(box);
    p.setPen(style.text);
    p.drawText(box, Qt::AlignCenter, label);
    p.restore();
}
