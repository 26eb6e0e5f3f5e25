// SPDX-License-Identifier: MIT
#include "legendlayer.h"

#include "chartlegend.h"

#include <QFontMetrics>
#include <QPainter>

// Draws the entries that legendEntries lays out, in the order box, line, name. A hidden series
// keeps its place in the row, so its box can still be seen empty beside the greyed name.
void LegendLayer::draw(QPainter &p, const ChartFrame &frame) {
    const ChartStyle &style = frame.style;
    const QFontMetrics fm(p.font());
    for (const LegendEntry &e : legendEntries(frame.plot, frame.laneGap, fm, !style.print)) {
        const bool shown = frame.view.shows(e.series);
        if (!e.box.isEmpty()) {
            p.setPen(QPen(style.text, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(e.box);
            if (shown) {
                const QRectF b = e.box.adjusted(2, 2, -2, -2);
                // The tick's stroke grows with the box: a fifth of its inner width, so 10 pixels
                // give 2, but at least 1.
                p.setPen(QPen(style.text, std::max(1.0, b.width() / 5)));
                const QPointF tick[] = {{b.left(), b.center().y()},
                                        {b.left() + b.width() / 3, b.bottom()},
                                        {b.right(), b.top()}};
                p.drawPolyline(tick, 3);
            }
        }
        if (shown) {
            p.setPen(style.pen(e.series));
            p.drawLine(e.sample);
        }
        p.setPen(shown ? style.lineColour(e.series) : style.grid);
        p.drawText(e.text, e.name);
    }
}
