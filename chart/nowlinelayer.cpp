// SPDX-License-Identifier: MIT
#include "nowlinelayer.h"

#include <QFontMetrics>
#include <QPainter>

void NowLineLayer::draw(QPainter &p, const ChartFrame &frame) {
    const ChartView &view = frame.view;
    if (frame.style.print || view.paused() || view.finished() || view.store().empty())
        return;
    const QRectF plot = frame.plot;
    const double x = ChartScale(frame.time, {}, plot).x(view.sessionRange().toMs);
    if (x < plot.left() || x > plot.right())
        return;
    p.setPen(QPen(frame.style.text, 0, Qt::DashLine));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    // Where nothing else is drawn: right of the line, inside the first lane under its top edge
    // (the axis is not reached there; above it, early in a session, stands the lane's title);
    // at the axis' end left of the line, in the row above the lanes, clear of the lines.
    const QString label = QStringLiteral("jetzt");
    const QFontMetrics fm(p.font());
    const double w = fm.horizontalAdvance(label);
    p.setPen(frame.style.text);
    if (x + 3 + w <= plot.right())
        p.drawText(QPointF(x + 3, frame.lane(0).top() + fm.ascent() + 1), label);
    else
        p.drawText(QPointF(x - 3 - w, plot.top() + fm.ascent()), label);
}
