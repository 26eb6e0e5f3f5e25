// SPDX-License-Identifier: MIT
#include "historychartwidget.h"

#include "chartlegend.h"
#include "gapbandlayer.h"
#include "lanelinelayer.h"
#include "lanescalelayer.h"
#include "legendlayer.h"
#include "nowlinelayer.h"
#include "sensitivitymarklayer.h"
#include "timegridlayer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

HistoryChartWidget::HistoryChartWidget(const HistoryStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_view(store), m_layers(m_view), m_hover(m_view) {
    m_layers.add(std::make_unique<TimeGridLayer>());
    m_layers.add(std::make_unique<GapBandLayer>(GapBandLayer::Pass::Bands));
    m_layers.add(std::make_unique<LaneScaleLayer>());
    m_layers.add(std::make_unique<LegendLayer>());
    m_layers.add(std::make_unique<SensitivityMarkLayer>()); // under the line they mark
    m_layers.add(std::make_unique<LaneLineLayer>());
    // Over the lanes' frames.
    m_layers.add(std::make_unique<GapBandLayer>(GapBandLayer::Pass::Labels));
    m_layers.add(std::make_unique<NowLineLayer>());
    connect(&m_view, &ChartView::changed, this, [this] {
        invalidate();
        emit viewChanged();
    });
    setObjectName(QStringLiteral("historyChart"));
    setAccessibleName(QStringLiteral("Verlauf"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HistoryChartWidget::invalidate() {
    m_cacheValid = false;
    update();
}

void HistoryChartWidget::showNewTicks() {
    if (m_view.paused())
        return;
    // In the whole session's view a tick moves the picture by a fraction of a pixel: drawn
    // again only once the ticks since add up to something seen.
    if (m_view.spanMs() == 0 && m_cacheValid && !newTicksShow()) {
        emit viewChanged();
        return;
    }
    if (m_view.following() || m_view.spanMs() == 0)
        invalidate();
    emit viewChanged();
}

QRectF HistoryChartWidget::plotRect() const {
    return ChartFrame::plotIn(size(), fontMetrics());
}

bool HistoryChartWidget::newTicksShow() const {
    const auto &ticks = m_store.ticks();
    const DrawnChart &d = m_drawn;
    if (d.ticks == 0 || d.ticks > ticks.size() || m_view.visibleRange().fromMs != d.time.fromMs)
        return true;
    // The time axis stretches: the newest tick's place moves by this much.
    const double span = double(d.time.toMs - d.time.fromMs);
    const TimeRange now = m_view.visibleRange();
    if (d.plot.width() * (1 - span / double(now.toMs - now.fromMs)) >= 0.5)
        return true;
    for (std::size_t i = d.ticks; i < ticks.size(); ++i) {
        const HistoryTick &t = ticks[i];
        const HistoryTick &before = ticks[i - 1];
        // A gap, ticks missed, a partial answer, a new sensitivity or PWM: drawn at once.
        if (answerOf(t) != Answer::Full || answerOf(before) != Answer::Full ||
            missedBefore(t, before) || t.sensitivity != before.sensitivity || t.pwm != before.pwm)
            return true;
        for (int lane = 0; lane < kLanes; ++lane) {
            const float v = float(*seriesValue(t, Lane(lane))); // as the summary keeps it
            const Extent &all = d.extents[std::size_t(lane)];
            const Extent &last = d.lastColumn[std::size_t(lane)];
            // Outside the lane's values its range may change; outside the last column's by half
            // a pixel, its line grows.
            if (last.empty() || v < all.low || v > all.high)
                return true;
            const ChartScale scale(
                d.time, d.ranges[std::size_t(lane)],
                ChartFrame::valueArea(ChartFrame::laneRect(d.plot, lane, d.laneGap)));
            const double y = scale.y(v);
            if (y < scale.y(last.high) - 0.5 || y > scale.y(last.low) + 0.5)
                return true;
        }
    }
    return false;
}

void HistoryChartWidget::paintEvent(QPaintEvent *event) {
    const qreal dpr = devicePixelRatioF();
    if (!m_cacheValid || m_cache.size() != size() * dpr || m_drawn.layers != m_layers.count()) {
        m_cache = QPixmap(size() * dpr);
        m_cache.setDevicePixelRatio(dpr);
        QPainter cache(&m_cache);
        cache.setFont(font());
        m_drawn = m_layers.draw(cache, size(), ChartStyle(palette(), lineWidth()));
        m_cacheValid = true;
    }
    QPainter p(this);
    p.drawPixmap(
        event->rect(), m_cache,
        QRectF(QPointF(event->rect().topLeft()) * dpr, QSizeF(event->rect().size()) * dpr));
    m_hover.draw(p, plotRect(), fontMetrics(), palette());
}

double HistoryChartWidget::lineWidth() const {
    return ChartStyle::screenLineWidth(devicePixelRatioF(), m_large);
}

void HistoryChartWidget::setLargeDisplay(bool large) {
    if (large == m_large)
        return;
    m_large = large;
    if (large) {
        QFont big = font(); // the window's, as long as it is not large
        big.setPointSizeF(big.pointSizeF() * kLargeFont);
        setFont(big);
    } else {
        setFont(QFont()); // the window's again
    }
    invalidate();
}

void HistoryChartWidget::resizeEvent(QResizeEvent *) {
    m_cacheValid = false;
}

void HistoryChartWidget::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange)
        m_cacheValid = false;
    QWidget::changeEvent(event);
}

void HistoryChartWidget::mousePressEvent(QMouseEvent *event) {
    // The keys go where the user looks: a click on the chart makes its window the active one
    // even where the window manager does not, and the chart the focus.
    window()->activateWindow();
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const QFontMetrics fm = fontMetrics();
        if (const auto series =
                legendSeriesAt(plotRect(), ChartFrame::laneGapFor(fm), fm, event->position())) {
            m_view.toggleShown(*series);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void HistoryChartWidget::mouseMoveEvent(QMouseEvent *event) {
    // Only the old and the new marker's area are painted again, from the picture.
    const QRect before = m_hover.area(plotRect(), fontMetrics());
    m_hover.setX(event->position().x());
    update(QRegion(before) + QRegion(m_hover.area(plotRect(), fontMetrics())));
}

void HistoryChartWidget::leaveEvent(QEvent *) {
    const QRect before = m_hover.area(plotRect(), fontMetrics());
    m_hover.setX(std::nullopt);
    update(before);
}

void HistoryChartWidget::wheelEvent(QWheelEvent *event) {
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier)
        m_view.zoom(delta > 0 ? 0.5 : 2.0);
    else
        m_view.scrollBy(delta > 0 ? -0.1 : 0.1);
    event->accept();
}

void HistoryChartWidget::keyPressEvent(QKeyEvent *event) {
    if (!m_view.navigate(event->key()))
        QWidget::keyPressEvent(event);
}
