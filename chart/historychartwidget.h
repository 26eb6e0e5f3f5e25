// SPDX-License-Identifier: MIT
#pragma once

#include "chartcursors.h"
#include "charthover.h"
#include "chartlayers.h"
#include "chartview.h"
#include "stepresponse.h"

#include <QPixmap>
#include <QWidget>

// The strip chart: ADC2, ADC3 as shown (with the PWM steps, dashed on top, and the sensitivity
// changes) and the frequency in three lanes over one time axis, the stretches without an
// answer shaded and "now" marked, each lane's statistics under its legend, each drawn by a
// layer of its own. It follows the newest tick unless scrolled back or paused; the mouse shows
// the values of the tick under it; a click on a legend entry (or the keys 1 to 4) shows or
// hides its series. Two measuring cursors are set by a click in the lanes (or the key C),
// dragged, moved by Shift and the arrows, and removed with Escape; a right-click measures the
// time constant at a PWM step ("Zeitkonstante messen", or T), between the cursors where both
// are set. Draws only the visible span, once for each change of what it shows: the mouse only
// moves a line and a box over that picture.
class HistoryChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChartWidget(const HistoryStore &store, QWidget *parent = nullptr);

    // What part of the history it shows; the chart is drawn again when that changes.
    ChartView &view() { return m_view; }
    const ChartView &view() const { return m_view; }
    // Its layers, bottom first, for the screen and for a picture; a layer added shows from the
    // next drawing on.
    ChartLayers &layers() { return m_layers; }
    // Shows the ticks stored since: redrawn when they are in view (unless paused); in the whole
    // session's view once they change something by half a pixel.
    void showNewTicks();
    ChartCursors &cursors() { return m_cursors; }
    const ChartCursors &cursors() const { return m_cursors; }
    // The time constant last measured (or why there is none); none before or after Escape.
    const std::optional<StepMeasurement> &timeConstant() const { return m_timeConstant; }
    // Measures it between the cursors where both are set, else at the step nearest to `x`
    // (without one: the selected cursor, or the middle of the view).
    void measureTimeConstant(std::optional<double> x = std::nullopt);
    // Removes the cursors and the time constant.
    void clearMeasurements();
    // The chart in words for a screen reader: the newest values, the span, the statistics.
    QString description() const;
    // The large display, for the back row: its font kLargeFont times the window's, the lines
    // wider.
    void setLargeDisplay(bool large);
    bool largeDisplay() const { return m_large; }
    static constexpr double kLargeFont = 1.5;
    // The data lines' width on this screen (0: one pixel).
    double lineWidth() const;

signals:
    // The span shown or the session behind it changed (a scroll, a zoom, new ticks).
    void viewChanged();
    // A cursor or the time constant changed.
    void measurementChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Something the chart shows changed: draw it again before the next paint.
    void invalidate();
    QRectF plotRect() const;
    // Whether the ticks stored since the cached picture move any of its pixels by half a pixel
    // or more: in the whole session's view most ticks do not.
    bool newTicksShow() const;

    const HistoryStore &m_store;
    ChartView m_view;
    ChartCursors m_cursors;
    std::optional<StepMeasurement> m_timeConstant;
    ChartLayers m_layers;
    ChartHover m_hover;
    std::optional<int> m_dragged; // the cursor the mouse holds
    QPixmap m_cache;              // the chart without the mouse's marker
    bool m_cacheValid = false;
    DrawnChart m_drawn; // the cached picture's
    bool m_large = false;
};
