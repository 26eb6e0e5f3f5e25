// SPDX-License-Identifier: MIT
#include "cursorlayer.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

// Paints the measuring cursors. For each one set, the tick's index is looked up in the view's
// store and its session time becomes an x on the plot's scale; there it draws the line, a dot for
// each value the tick has, and the number box. The layer holds only a reference to the cursors and
// reads them afresh at each draw, so they must outlive it.
void CursorLayer::draw(QPainter &p, const ChartFrame &frame) {
    const QRectF plot = frame.plot;
    const ChartStyle &style = frame.style;
    const ChartScale time(frame.time, {}, plot);
    const QFontMetrics fm(p.font());
    const double width = std::max(1.0, style.lineWidth);
    p.save();
    p.setClipRect(plot.adjusted(-1, -1, 1, 1));
    for (int i = 0; i < ChartCursors::kCount; ++i) {
        const auto tick = m_cursors.tick(i);
        // The index is checked against the store's present size before it is used, so a cursor
        // past the end is skipped.
        if (!tick || *tick >= frame.view.store().size())
            continue;
        const HistoryTick &t = frame.view.store().ticks()[*tick];
        const double x = time.x(t.sessionMs);
        if (x < plot.left() - 1 || x > plot.right() + 1)
            continue;
        const bool selected = m_cursors.selected() == i;
        p.setPen(QPen(style.colours.cursor, selected ? 2 * width : width));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // Where it crosses each line.
        p.setRenderHint(QPainter::Antialiasing, true);
        for (int lane = 0; lane < kLanes; ++lane)
            if (const auto v = seriesValue(t, Lane(lane))) {
                p.setPen(QPen(style.lineColour(Lane(lane)), width));
                p.setBrush(style.background);
                p.drawEllipse(QPointF(x, frame.laneScale(lane).y(*v)), 3 * width, 3 * width);
            }
        if (const auto v = seriesValue(t, Series::Pwm)) {
            p.setPen(QPen(style.colours.pwm, width));
            p.drawEllipse(QPointF(x, frame.pwmScale().y(*v)), 3 * width, 3 * width);
        }
        // Back to crisp lines and no fill, or the next cursor would be drawn with the dots'
        // settings.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        // Its number in a box at the top, inside the plot.
        const QString number = QString::number(i + 1);
        QRectF box(0, 0, fm.horizontalAdvance(number) + 6, fm.height());
        // Right of the line, or left where it would pass the plot's edge: with the edge at 500 and
        // a box 12 wide, x = 480 puts it at 482, x = 490 at 476.
        box.moveTopLeft(QPointF(x + 2 + box.width() <= plot.right() ? x + 2 : x - 2 - box.width(),
                                plot.top() + 1));
        p.fillRect(box, style.colours.cursor);
        p.setPen(style.background);
        p.drawText(box, Qt::AlignCenter, number);
    }
    p.restore();
}
