// SPDX-License-Identifier: MIT
#include "statisticslayer.h"

#include "statisticstext.h"

#include <QFontMetrics>
#include <QPainter>

// Computes the statistics of the visible span once for all lanes, then writes one line under each
// lane's legend.
void StatisticsLayer::draw(QPainter &p, const ChartFrame &frame) {
    const SpanStatistics statistics =
        statisticsIn(frame.view.store(), frame.time, frame.view.tickLimit());
    const QFontMetrics fm(p.font());
    const ShownSeries shown = frame.view.shownSeries();
    p.setPen(frame.style.text);
    for (int i = 0; i < kLanes; ++i) {
        const QRectF line = ChartFrame::underLegendRect(frame.lane(i), frame.laneGap, fm);
        if (line.height() < fm.height())
            continue; // the lanes are too low for it: the legend's line alone
        QString text = statisticsText(statistics, Lane(i), StatisticsForm::Full, shown);
        // Tried in order: the full text, the compact one, the compact one cut with an ellipsis.
        // elidedText returns a text that fits unchanged, so the compact form loses its end only
        // where it is too wide as well.
        if (fm.horizontalAdvance(text) > line.width())
            text =
                fm.elidedText(statisticsText(statistics, Lane(i), StatisticsForm::Compact, shown),
                              Qt::ElideRight, int(line.width()));
        p.drawText(line, Qt::AlignLeft | Qt::AlignBottom, text);
    }
}
