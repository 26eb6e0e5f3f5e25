// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"
#include "laneranges.h"

#include <QSizeF>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

// What a drawing of the chart showed: enough to tell whether new ticks change its pixels.
struct DrawnChart {
    TimeRange time;
    QRectF plot;
    std::size_t ticks = 0;
    std::array<ValueRange, kLanes> ranges;
    std::array<Extent, kSeriesCount> extents, lastColumn;
    std::size_t layers = 0;
    double laneGap = ChartFrame::kLaneGap;
};

// The chart's layers over its background, each drawn over those added before it; for the
// screen and for a picture alike.
class ChartLayers {
public:
    explicit ChartLayers(const ChartView &view);
    ~ChartLayers();

    void add(std::unique_ptr<ChartLayer> layer);
    std::size_t count() const { return m_layers.size(); }
    // The chart filling `size` from `p`'s origin, in `p`'s font.
    DrawnChart draw(QPainter &p, QSizeF size, const ChartStyle &style);

private:
    const ChartView &m_view;
    std::vector<std::unique_ptr<ChartLayer>> m_layers;
    LaneRanges m_ranges;
};
