// SPDX-License-Identifier: MIT
#include "nowlinelayer.h"

#include "chartlegend.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <vector>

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
    // Beside the line in the row above the lanes; where the legend stands there (early in a
    // session the line passes under the first lane's entry), just inside the first lane, right
    // of the line, where the axis is not reached yet and nothing else is drawn.
    const QString label = QStringLiteral("jetzt");
    const QFontMetrics fm(p.font());
    const double w = fm.horizontalAdvance(label);
    QRectF at(x + 3 + w <= plot.right() ? x + 3 : x - 3 - w, plot.top(), w, fm.height());
    const std::vector<LegendEntry> legend = legendEntries(plot, frame.laneGap, fm, true);
    if (std::any_of(legend.begin(), legend.end(),
                    [&at](const LegendEntry &e) { return e.rect.intersects(at); }))
        at.moveTop(frame.lane(0).top() + 1);
    p.setPen(frame.style.text);
    p.drawText(QPointF(at.left(), at.top() + fm.ascent()), label);
}
