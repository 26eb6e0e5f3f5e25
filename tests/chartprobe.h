// SPDX-License-Identifier: MIT
#pragma once

// A layer the window tests put on top of a chart: it draws nothing and notes what the chart's
// drawings were (on the screen and in pictures): how many, and the last one's plot, lanes, lane
// ranges and where the painter put them on its device.

#include "chartlayer.h"
#include "historychartwidget.h"

#include <QPainter>
#include <QTransform>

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
    void draw(QPainter &p, const ChartFrame &frame) override {
        ++m_draws;
        m_plot = frame.plot;
        m_ranges = frame.ranges;
        m_gap = frame.laneGap;
        m_time = frame.time;
        m_pwm = frame.pwmScale().y(0) - frame.pwmScale().y(255);
        m_pwmBottom = frame.pwmScale().y(0);
        m_device = p.worldTransform();
    }
    int draws() const { return m_draws; }
    QRectF plot() const { return m_plot; }
    QRectF lane(int lane) const { return ChartFrame::laneRect(m_plot, lane, m_gap); }
    double laneGap() const { return m_gap; }
    ValueRange range(int lane) const { return m_ranges[std::size_t(lane)]; }
    // A lane's place and a value's row on the last drawing's device (a picture's pixels).
    QRectF laneOnDevice(int lane) const { return m_device.mapRect(this->lane(lane)); }
    double rowOnDevice(int lane, double value) const {
        const ChartScale scale(m_time, m_ranges[std::size_t(lane)],
                               ChartFrame::valueArea(this->lane(lane)));
        return m_device.map(QPointF(0, scale.y(value))).y();
    }
    double pwmRowOnDevice(int setting) const {
        return m_device.map(QPointF(0, m_pwmBottom - setting / 255.0 * m_pwm)).y();
    }
    double xOnDevice(std::int64_t sessionMs) const {
        return m_device.map(QPointF(ChartScale(m_time, {}, m_plot).x(sessionMs), 0)).x();
    }

private:
    int m_draws = 0;
    QRectF m_plot;
    std::array<ValueRange, kLanes> m_ranges;
    double m_gap = ChartFrame::kLaneGap;
    TimeRange m_time;
    double m_pwm = 0, m_pwmBottom = 0; // the PWM scale's height and its 0
    QTransform m_device;
};
