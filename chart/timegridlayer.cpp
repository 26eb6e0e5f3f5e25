// SPDX-License-Identifier: MIT
#include "timegridlayer.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>

// Draws dotted lines at round local clock times and labels them under the plot. The loop counts in
// local wall time; taking off the UTC offset gives the time for the label, and taking off the
// clock offset too gives the session time for x.
void TimeGridLayer::draw(QPainter &p, const ChartFrame &frame) {
    const QFontMetrics fm(p.font());
    const QRectF plot = frame.plot;
    const TimeRange time = frame.time;
    const std::int64_t clockOffset = frame.view.clockOffsetMs();
    const std::int64_t step = timeGridStepMs(time, plot.width());
    const ChartScale timeScale(time, {}, plot);
    const std::int64_t utcOffsetMs =
        std::int64_t(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
    // Without the UTC offset, day steps would fall on midnight UTC instead of local midnight.
    const std::int64_t firstWall = time.fromMs + clockOffset + utcOffsetMs;
    const QString timeFormat = step >= 86'400'000 ? QStringLiteral("dd.MM.")
                               : step >= 60'000   ? QStringLiteral("HH:mm")
                                                  : QStringLiteral("HH:mm:ss");
    // Starts at the first multiple of the step after the left edge: with a step of 60000, both
    // 120000 and 125000 give 180000.
    for (std::int64_t w = (firstWall / step + 1) * step; w <= time.toMs + clockOffset + utcOffsetMs;
         w += step) {
        const std::int64_t ms = w - clockOffset - utcOffsetMs;
        const double x = timeScale.x(ms);
        p.setPen(QPen(frame.style.grid, 0, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString label = QDateTime::fromMSecsSinceEpoch(ms + clockOffset).toString(timeFormat);
        p.setPen(frame.style.text);
        p.drawText(QRectF(x - 50, plot.bottom() + 2, 100, fm.height()), Qt::AlignHCenter, label);
    }
}
