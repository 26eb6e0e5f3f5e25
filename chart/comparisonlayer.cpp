// SPDX-License-Identifier: MIT
#include "comparisonlayer.h"

#include <QFontMetrics>
#include <QPainter>

void ComparisonLayer::compare(std::shared_ptr<const HistoryStore> store, const QString &name,
                              std::int64_t shiftMs) {
    m_store = std::move(store);
    m_name = name;
    m_shiftMs = shiftMs;
}

void ComparisonLayer::clear() {
    m_store.reset();
    m_name.clear();
}

Extent ComparisonLayer::valuesIn(Lane lane, TimeRange time) const {
    if (!m_store)
        return {};
    return seriesExtent(*m_store, lane, ownTime(time));
}

void ComparisonLayer::draw(QPainter &p, const ChartFrame &frame) {
    if (!m_store)
        return;
    const ChartStyle &style = frame.style;
    // Its own ticks over the same pixels: the visible span on its clock.
    const TimeRange time = ownTime(frame.time);
    const ChartColumns columns(*m_store, ChartScale(time, {}, frame.plot));
    const QFontMetrics fm(p.font());
    const QString legend = QStringLiteral("— %1").arg(m_name);
    // The history's strokes in the second colours; in print the solid ones dotted too, so that
    // a grey print tells the two recordings apart.
    const auto pen = [&style](Series series) {
        QPen pen = style.pen(series);
        pen.setColor(style.comparedColour(series));
        if (style.print && pen.style() == Qt::SolidLine) {
            pen.setDashPattern({2, 2});
            pen.setCapStyle(Qt::FlatCap);
        }
        return pen;
    };
    for (int i = 0; i < kLanes; ++i) {
        const QRectF lane = frame.lane(i);
        const ChartScale values(time, frame.ranges[std::size_t(i)], ChartFrame::valueArea(lane));
        p.save();
        p.setClipRect(lane.adjusted(0, -2, 0, 2));
        if (frame.view.shows(Lane(i)))
            style.drawLines(p, columns.lines(Lane(i), values), pen(Lane(i)));
        if (Lane(i) == Lane::Adc3 && frame.view.shows(Series::Pwm))
            style.drawLines(p,
                            columns.lines(Series::Pwm, ChartScale(time, frame.pwmScale().values(),
                                                                  ChartFrame::valueArea(lane))),
                            pen(Series::Pwm));
        p.restore();
        // In the legend, at the right end of the lane's gap.
        const QRectF title(lane.left(), lane.top() - frame.laneGap, lane.width(),
                           frame.laneGap - 2);
        p.setPen(style.comparedColour(Lane(i)));
        p.drawText(title, Qt::AlignRight | Qt::AlignBottom,
                   fm.elidedText(legend, Qt::ElideMiddle, int(lane.width() / 2)));
    }
}
