// SPDX-License-Identifier: MIT
#include "chartlayers.h"

#include <QFontMetrics>
#include <QPainter>

// Paints a whole chart in one pass: it fills the background, works out the plot, time span and
// columns, packs them into one ChartFrame and lets the layers paint from it in the order they were
// added. The DrawnChart it returns is taken from the same values, so it matches what was painted.
// The view is held by reference and must outlive this object.
ChartLayers::ChartLayers(const ChartView &view) : m_view(view) {}

ChartLayers::~ChartLayers() = default;

void ChartLayers::add(std::unique_ptr<ChartLayer> layer) {
    m_layers.push_back(std::move(layer));
}

DrawnChart ChartLayers::draw(QPainter &p, QSizeF size, const ChartStyle &style) {
    p.fillRect(QRectF(QPointF(0, 0), size), style.background);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics fm(p.font());
    const QRectF plot = ChartFrame::plotIn(size, fm);
    const double gap = ChartFrame::laneGapFor(fm, plot.height());
    const TimeRange time = m_view.visibleRange();
    const ChartColumns columns(m_view.store(), ChartScale(time, {}, plot), m_view.tickLimit());
    // Lane 0's height goes to the range update for the lanes as a whole.
    const double laneHeight = ChartFrame::valueArea(ChartFrame::laneRect(plot, 0, gap)).height();
    const ChartFrame frame{m_view, columns,
                           style,  plot,
                           time,   m_ranges.update(m_view, columns, laneHeight, fm.height()),
                           gap};
    for (const auto &layer : m_layers)
        layer->draw(p, frame);
    DrawnChart drawn{time, plot, m_view.tickLimit(), frame.ranges, {}, {}, m_layers.size(), gap};
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
        drawn.extents[k] = columns.extent(Series(k));
        drawn.lastColumn[k] = columns.lastColumn(Series(k));
    }
    return drawn;
}
