// SPDX-License-Identifier: MIT
#pragma once

#include "historychart.h"

#include <QWidget>

class QPainter;

#include <cstdint>
#include <optional>

// The strip chart: ADC2, ADC3 as shown (with the PWM steps and the sensitivity changes) and
// the frequency in three lanes over one time axis. It follows the newest tick unless scrolled
// back; the mouse shows the values of the tick under it. Draws only the visible span.
class HistoryChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChartWidget(const HistoryStore &store, QWidget *parent = nullptr);

    // The visible span; 0: the whole session.
    void setSpanMs(std::int64_t spanMs);
    std::int64_t spanMs() const { return m_spanMs; }
    // Shows the span that ends at `endMs`, or the newest ticks when it is at the end.
    void scrollTo(std::int64_t endMs);
    bool following() const { return m_follow; }
    TimeRange visibleRange() const;
    // The session so far, on its clock.
    TimeRange sessionRange() const;
    // Shows the ticks stored since: redrawn when they are in view.
    void showNewTicks();

    static QRectF laneRect(QRectF plot, int lane);
    QRectF plotRect() const;

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void zoom(double factor);
    void scrollBy(double spans);
    // The steps of a paint: the time grid, each lane with its scales, lines and marks, and
    // the values of the tick under the mouse.
    void drawTimeGrid(QPainter &p, QRectF plot, TimeRange time, const ChartScale &timeScale) const;
    void drawLane(QPainter &p, QRectF lane, int i, TimeRange time) const;
    void drawHoveredTick(QPainter &p, QRectF plot, const ChartScale &timeScale) const;

    const HistoryStore &m_store;
    std::int64_t m_spanMs = 120'000;
    std::int64_t m_endMs = 0; // right edge while not following
    bool m_follow = true;
    std::optional<double> m_hoverX;
};
