// SPDX-License-Identifier: MIT
#include "statisticslayer.h"

#include "statisticstext.h"

#include <QFontMetrics>
#include <QPainter>

void StatisticsLayer::draw(QPainter &p, const ChartFrame &frame) {
    const SpanStatistics statistics =
        statisticsIn(frame.view.store(), frame.time, frame.view.tickLimit());
    const QFontMetrics fm(p.font());
    p.setPen(frame.style.text);
    for (int i = 0; i < kLanes; ++i) {
        const QRectF line = ChartFrame::underLegendRect(frame.lane(i));
        QString text = statisticsText(statistics, Lane(i), StatisticsForm::Full);
        if (fm.horizontalAdvance(text) > line.width())
            text = fm.elidedText(statisticsText(statistics, Lane(i), StatisticsForm::Compact),
                                 Qt::ElideRight, int(line.width()));
        p.drawText(line, Qt::AlignLeft | Qt::AlignBottom, text);
    }
}
