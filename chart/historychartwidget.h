// SPDX-License-Identifier: MIT
#pragma once

#include "chartview.h"
#include "historychart.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

// The strip chart: ADC2, ADC3 as shown (with the PWM steps, dashed on top, and the sensitivity
// changes) and the frequency in three lanes over one time axis, the stretches without an
// answer shaded and "now" marked. It follows the newest tick unless scrolled back or paused;
// the mouse shows the values of the tick under it. Draws only the visible span, once for each
// change of what it shows: the mouse only moves a line and a box over that picture.
class HistoryChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChartWidget(const HistoryStore &store, QWidget *parent = nullptr);

    // What part of the history it shows; the chart is drawn again when that changes.
    ChartView &view() { return m_view; }
    const ChartView &view() const { return m_view; }
    // Shows the ticks stored since: redrawn when they are in view (unless paused); in the whole
    // session's view once they change something by half a pixel.
    void showNewTicks();

    // The chart at `width` pixels (its own proportions), with a title line above it, for a
    // picture to print or project: lines drawn wider, no mouse marker.
    QImage picture(int width);
    // "Tiny13", the date and the time span shown.
    QString pictureTitle() const;

    static QRectF laneRect(QRectF plot, int lane);
    // A series' line colour on `palette`'s background.
    static QColor lineColour(Series series, const QPalette &palette);
    QRectF plotRect() const;
    // The value range a lane was last drawn with.
    ValueRange laneValues(int lane) const { return m_drawnRanges[std::size_t(lane)]; }
    // How often the chart itself was drawn (not counting the mouse's line over it).
    int renders() const { return m_renders; }

signals:
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Style; // colours and line width of one drawing
    // Something the chart shows changed: draw it again before the next paint.
    void invalidate();
    // What a drawing of the chart showed: enough to tell whether new ticks change its pixels.
    struct Drawn {
        TimeRange time;
        QRectF plot;
        std::size_t ticks = 0;
        std::array<ValueRange, 3> ranges;
        std::array<Extent, kSeriesCount> extents, lastColumn;
    };
    Drawn drawChart(QPainter &p, QSizeF size, const Style &style);
    // Whether the ticks stored since the cached picture move any of its pixels by half a pixel
    // or more: in the whole session's view most ticks do not.
    bool newTicksShow() const;
    void drawTimeGrid(QPainter &p, QRectF plot, TimeRange time, const Style &style);
    // The bands, or (drawn over the lanes) their labels.
    void drawGaps(QPainter &p, QRectF plot, const ChartColumns &columns, const Style &style,
                  bool labels);
    void drawLane(QPainter &p, QRectF plot, int lane, const ChartColumns &columns,
                  const Style &style);
    void drawNow(QPainter &p, QRectF plot, TimeRange time, const Style &style);
    ValueRange rangeOf(int lane, const ChartColumns &columns);
    // The mouse's line and the values under it; the area it covers.
    QRect hoverArea() const;
    void drawHover(QPainter &p);

    const HistoryStore &m_store;
    ChartView m_view;
    std::optional<double> m_hoverX;
    QRect m_hoverDrawn;
    QPixmap m_cache; // the chart without the mouse's marker
    bool m_cacheValid = false;
    Drawn m_drawn; // the cached picture's
    int m_renders = 0;
    std::array<std::optional<ValueRange>, 3> m_realRanges; // last drawn from readings
    std::array<ValueRange, 3> m_drawnRanges;
};
