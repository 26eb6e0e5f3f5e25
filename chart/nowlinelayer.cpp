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
    const QString label = QStringLiteral("jetzt");
    const QFontMetrics fm(p.font());
    const double w = fm.horizontalAdvance(label);
    const double left = x + 3 + w <= plot.right() ? x + 3 : x - 3 - w;
    p.setPen(frame.style.text);
    p.drawText(QPointF(left, plot.top() + fm.ascent()), label);
}
