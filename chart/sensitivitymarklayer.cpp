// SPDX-License-Identifier: MIT
#include "sensitivitymarklayer.h"

#include <QFontMetrics>
#include <QPainter>

// Draws the sensitivity marks over the ADC3 lane: first the lines, then the labels markLabels has
// chosen, so that the text lies on top.
void SensitivityMarkLayer::draw(QPainter &p, const ChartFrame &frame) {
    const QFontMetrics fm(p.font());
    const QRectF lane = frame.lane(int(Lane::Adc3));
    p.save();
    p.setClipRect(lane.adjusted(0, -2, 0, 2));
    // Cosmetic: a dashed pen of width 1 goes through the stroker, slow for hundreds.
    p.setPen(QPen(frame.style.colours.mark, 0, Qt::DashLine));
    for (const SensitivityMark &m : frame.columns.marks())
        p.drawLine(QPointF(m.x, lane.top()), QPointF(m.x, lane.bottom()));
    p.setPen(frame.style.colours.mark);
    // Hands markLabels the text widths in the painter's own font, so the room it reckons with is
    // the room the labels take.
    const auto width = [&fm](const QString &s) { return double(fm.horizontalAdvance(s)); };
    for (const MarkLabel &l : markLabels(frame.columns.marks(), lane.right(), width))
        p.drawText(QPointF(l.x, lane.top() + fm.ascent() + 1), l.text);
    p.restore();
}
