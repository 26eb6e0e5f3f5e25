// SPDX-License-Identifier: MIT
#pragma once

// A layer the window tests put on top of a chart: it draws nothing and notes what the chart's
// drawings were (on the screen and in pictures): how many, and the last one's plot and lane
// ranges.

#include "chartlayer.h"
#include "historychartwidget.h"

#include <array>
#include <memory>

class ChartProbe : public ChartLayer {
public:
    // On top of `chart`'s layers, from its next drawing on; the chart owns it.
    static ChartProbe *addTo(HistoryChartWidget *chart) {
        auto probe = std::make_unique<ChartProbe>();
        ChartProbe *added = probe.get();
        chart->layers().add(std::move(probe));
        return added;
    }
    void draw(QPainter &, const ChartFrame &frame) override {
        ++m_draws;
        m_plot = frame.plot;
        m_ranges = frame.ranges;
    }
    int draws() const { return m_draws; }
    QRectF plot() const { return m_plot; }
    QRectF lane(int lane) const { return ChartFrame::laneRect(m_plot, lane); }
    ValueRange range(int lane) const { return m_ranges[std::size_t(lane)]; }

private:
    int m_draws = 0;
    QRectF m_plot;
    std::array<ValueRange, kLanes> m_ranges;
};
