// SPDX-License-Identifier: MIT
#include "historychartwidget.h"

#include "chartaccessible.h"
#include "chartdescription.h"
#include "chartlegend.h"
#include "cursorlayer.h"
#include "gapbandlayer.h"
#include "lanelinelayer.h"
#include "lanescalelayer.h"
#include "legendlayer.h"
#include "nowlinelayer.h"
#include "sensitivitymarklayer.h"
#include "statisticslayer.h"
#include "timeconstantlayer.h"
#include "timegridlayer.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// How near the mouse must come to a cursor to take it, and to a step to measure it.
constexpr double kGrabPx = 5;
constexpr double kStepReachPx = 20;

} // namespace

#include <algorithm>

// Ties the view, the cursors and the stack of layers to one cached picture. A change in the view
// or the cursors marks the picture stale and asks for a repaint; paintEvent() then runs the layers
// into it and copies out the area wanted. The hover marker is kept out of the picture, so that
// moving the mouse does not draw the layers again. The layers are added from the bottom up, so
// their order here decides what covers what.
HistoryChartWidget::HistoryChartWidget(const HistoryStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_view(store), m_cursors(m_view), m_layers(m_view),
      m_hover(m_view) {
    m_layers.add(std::make_unique<TimeGridLayer>());
    m_layers.add(std::make_unique<GapBandLayer>(GapBandLayer::Pass::Bands));
    m_layers.add(std::make_unique<LaneScaleLayer>());
    m_layers.add(std::make_unique<LegendLayer>());
    m_layers.add(std::make_unique<StatisticsLayer>());      // under the legend
    m_layers.add(std::make_unique<SensitivityMarkLayer>()); // under the line they mark
    m_layers.add(std::make_unique<LaneLineLayer>());
    m_layers.add(std::make_unique<TimeConstantLayer>(m_timeConstant)); // over the data
    // Over the lanes' frames.
    m_layers.add(std::make_unique<GapBandLayer>(GapBandLayer::Pass::Labels));
    m_layers.add(std::make_unique<NowLineLayer>());
    m_layers.add(std::make_unique<CursorLayer>(m_cursors));
    connect(&m_view, &ChartView::changed, this, [this] {
        invalidate();
        emit viewChanged();
    });
    connect(&m_cursors, &ChartCursors::changed, this, [this] {
        invalidate();
        emit measurementChanged();
    });
    setObjectName(QStringLiteral("historyChart"));
    ChartAccessible::install();
    setAccessibleName(QStringLiteral("Verlaufsdiagramm"));
    // Without tracking, moves would arrive only while a button is held and the hover marker would
    // stand still.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 240);
    // Qt then does not clear the background first, so paintEvent() must cover each pixel it is
    // asked for; the picture, as large as the widget, does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// update() only schedules the paint, so several changes in one turn of the event loop cost one
// drawing.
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
        // The picture stays, but listeners still hear of the tick.
        emit viewChanged();
        return;
    }
    // A fixed span that does not follow the newest tick keeps its picture.
    if (m_view.following() || m_view.spanMs() == 0)
        invalidate();
    emit viewChanged();
}

// Worked out from the present size and font, not from m_drawn, so the mouse handlers can use it
// before the first paint.
QRectF HistoryChartWidget::plotRect() const {
    return ChartFrame::plotIn(size(), fontMetrics());
}

// Compares the store with m_drawn, the record of what the cached picture shows; true means draw
// again. Since m_drawn changes only with a drawing, the ticks left out so far are looked at each
// time and small shifts add up.
bool HistoryChartWidget::newTicksShow() const {
    const auto &ticks = m_store.ticks();
    const DrawnChart &d = m_drawn;
    // Nothing drawn yet, a store now shorter, or a new start of the session. This also keeps
    // d.ticks at 1 or more, which ticks[i - 1] below needs.
    if (d.ticks == 0 || d.ticks > ticks.size() || m_view.visibleRange().fromMs != d.time.fromMs)
        return true;
    // The time axis stretches: the newest tick's place moves by this much.
    const double span = double(d.time.toMs - d.time.fromMs);
    const TimeRange now = m_view.visibleRange();
    // With a plot 800 pixels wide and 100000 ms drawn, 50 ms more move the newest drawn tick by
    // 0.4 pixels and are let pass; 70 ms more move it by 0.56 and count.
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
            // Dereferenced untested, because a tick without a full answer has already returned
            // above; keep that check first. Without the cast a value like 3.3 could differ from
            // its own float copy in the extents and seem to lie outside.
            const float v = float(*seriesValue(t, Lane(lane))); // as the summary keeps it
            const Extent &all = d.extents[std::size_t(lane)];
            const Extent &last = d.lastColumn[std::size_t(lane)];
            // Outside the lane's values its range may change; outside the last column's by half
            // a pixel, its line grows.
            if (last.empty() || v < all.low || v > all.high)
                return true;
            // Built from the drawn picture's time, range and plot, not from the present ones, for
            // the question is where the value would fall in that picture.
            const ChartScale scale(
                d.time, d.ranges[std::size_t(lane)],
                ChartFrame::valueArea(ChartFrame::laneRect(d.plot, lane, d.laneGap)));
            const double y = scale.y(v);
            // y grows downwards, so the highest value has the smallest y.
            if (y < scale.y(last.high) - 0.5 || y > scale.y(last.low) + 0.5)
                return true;
        }
    }
    return false;
}

// The picture is made anew when stale, when its size in device pixels no longer fits, as after a
// move to a screen of another density, or when the number of layers has changed.
void HistoryChartWidget::paintEvent(QPaintEvent *event) {
    const qreal dpr = devicePixelRatioF();
    if (!m_cacheValid || m_cache.size() != size() * dpr || m_drawn.layers != m_layers.count()) {
        m_cache = QPixmap(size() * dpr);
        // Set before the painter is opened, so that the layers draw in the widget's own
        // coordinates at any density.
        m_cache.setDevicePixelRatio(dpr);
        QPainter cache(&m_cache);
        // A painter on a pixmap does not take the widget's font by itself, and the layers measure
        // their texts with the painter's.
        cache.setFont(font());
        m_drawn = m_layers.draw(cache, size(), ChartStyle(palette(), lineWidth()));
        m_cacheValid = true;
    }
    QPainter p(this);
    // The target is in widget coordinates, the source in device pixels: at a ratio of 2, a 50 by
    // 30 area at (10, 20) is copied from 100 by 60 at (20, 40).
    p.drawPixmap(
        event->rect(), m_cache,
        QRectF(QPointF(event->rect().topLeft()) * dpr, QSizeF(event->rect().size()) * dpr));
    m_hover.draw(p, plotRect(), fontMetrics(), palette());
}

double HistoryChartWidget::lineWidth() const {
    return ChartStyle::screenLineWidth(devicePixelRatioF(), m_large);
}

// The font is scaled from the present one, so a second call with true must stop here or it would
// grow again.
void HistoryChartWidget::setLargeDisplay(bool large) {
    if (large == m_large)
        return;
    m_large = large;
    if (large) {
        QFont big = font(); // the window's, as long as it is not large
        big.setPointSizeF(big.pointSizeF() * kLargeFont);
        setFont(big);
    } else {
        // A default QFont sets no attribute of its own, so the widget inherits its parent's.
        setFont(QFont()); // the window's again
    }
    invalidate();
}

void HistoryChartWidget::resizeEvent(QResizeEvent *) {
    m_cacheValid = false;
}

// Only the picture is marked stale here; the base class asks for the repaint on these events, so
// the call to it must stay.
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
    const QRectF plot = plotRect();
    if (event->button() == Qt::LeftButton) {
        const QFontMetrics fm = fontMetrics();
        // The legend is tried before the plot, so a click on a name switches its series and
        // neither places nor takes a cursor.
        if (const auto series = legendSeriesAt(plot, ChartFrame::laneGapFor(fm, plot.height()), fm,
                                               event->position())) {
            m_view.toggleShown(*series);
            return;
        }
    }
    if (event->button() == Qt::LeftButton && plot.contains(event->position())) {
        // Takes the cursor under the mouse, or puts one there; either follows the mouse.
        const ChartScale time(m_view.visibleRange(), {}, plot);
        const std::int64_t ms = time.msAt(event->position().x());
        // The 5 pixels as a time at the present zoom: with 600000 ms over 800 pixels, 3750 ms.
        const std::int64_t reach = time.msAt(plot.left() + kGrabPx) - time.msAt(plot.left());
        // Empty when no cursor is near. If place() then returns a negative number it stays empty,
        // and the moves that follow drag nothing.
        m_dragged = m_cursors.near(ms, reach);
        if (m_dragged)
            m_cursors.select(*m_dragged);
        else if (const int placed = m_cursors.place(ms); placed >= 0)
            m_dragged = placed;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HistoryChartWidget::mouseMoveEvent(QMouseEvent *event) {
    // The button is tested too, so a move without it drags nothing even if the release never
    // arrived here.
    if (m_dragged && (event->buttons() & Qt::LeftButton)) {
        const ChartScale time(m_view.visibleRange(), {}, plotRect());
        m_cursors.moveTo(*m_dragged, time.msAt(event->position().x()));
    }
    // Only the old and the new marker's area are painted again, from the picture.
    const QRect before = m_hover.area(plotRect(), fontMetrics());
    // The old area must be taken before this, since area() follows the marker's present place.
    m_hover.setX(event->position().x());
    update(QRegion(before) + QRegion(m_hover.area(plotRect(), fontMetrics())));
}

void HistoryChartWidget::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        m_dragged.reset();
    QWidget::mouseReleaseEvent(event);
}

void HistoryChartWidget::contextMenuEvent(QContextMenuEvent *event) {
    // Opened from the keyboard, the menu has no place of its own in the chart; the empty value
    // lets measureTimeConstant() choose one.
    const std::optional<double> x = event->reason() == QContextMenuEvent::Mouse
                                        ? std::optional(double(event->pos().x()))
                                        : std::nullopt;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("chartMenu"));
    QAction *measure = menu.addAction(QStringLiteral("Zeitkonstante messen"));
    // Names the key beside the entry; with no menu open, keyPressEvent() handles it.
    measure->setShortcut(QKeySequence(Qt::Key_T));
    // x is captured by value: the place where the menu was opened, not where the entry is clicked.
    connect(measure, &QAction::triggered, this, [this, x] { measureTimeConstant(x); });
    QAction *remove = menu.addAction(QStringLiteral("Cursor entfernen"));
    remove->setShortcut(QKeySequence(Qt::Key_Escape));
    remove->setEnabled(m_cursors.count() > 0 || m_timeConstant);
    connect(remove, &QAction::triggered, this, &HistoryChartWidget::clearMeasurements);
    menu.exec(event->globalPos());
}

// With both cursors set, the step is sought between them, whichever is on the left, and `x` is not
// used. Otherwise it is sought around one moment within the visible range. Both ways pass the
// view's tick limit on.
void HistoryChartWidget::measureTimeConstant(std::optional<double> x) {
    const TimeRange shown = m_view.visibleRange();
    const std::size_t limit = m_view.tickLimit();
    if (m_cursors.count() == ChartCursors::kCount) {
        const std::int64_t a = *m_cursors.at(0), b = *m_cursors.at(1);
        m_timeConstant = measureStepWithin(
            m_store, {std::min(a, b), std::max(a, b), limit, StepWindow::Edges::Cursors});
    } else {
        const QRectF plot = plotRect();
        const ChartScale time(shown, {}, plot);
        // The middle of the view is the last resort: a given x goes first, then the selected
        // cursor.
        std::int64_t near = (shown.fromMs + shown.toMs) / 2;
        if (x)
            near = time.msAt(*x);
        else if (m_cursors.selected() >= 0)
            near = *m_cursors.at(m_cursors.selected());
        const std::int64_t reach = time.msAt(plot.left() + kStepReachPx) - time.msAt(plot.left());
        m_timeConstant = measureStepNear(
            m_store, near, reach, {shown.fromMs, shown.toMs, limit, StepWindow::Edges::View});
    }
    // The time constant has no change signal, unlike the view and the cursors, so each change to
    // it must invalidate the picture and tell the listeners by hand.
    invalidate();
    emit measurementChanged();
}

void HistoryChartWidget::clearMeasurements() {
    m_cursors.clear();
    if (m_timeConstant) {
        m_timeConstant.reset();
        invalidate();
        emit measurementChanged();
    }
}

// Takes the view's range and tick limit, so the text speaks of the same ticks as the chart.
QString HistoryChartWidget::description() const {
    return chartDescription(m_view,
                            statisticsIn(m_store, m_view.visibleRange(), m_view.tickLimit()));
}

void HistoryChartWidget::leaveEvent(QEvent *) {
    // Taken before the marker is removed; afterwards there would be no old place to paint over.
    const QRect before = m_hover.area(plotRect(), fontMetrics());
    m_hover.setX(std::nullopt);
    update(before);
}

void HistoryChartWidget::wheelEvent(QWheelEvent *event) {
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    // Only the sign of the turn counts: each event zooms or scrolls by one fixed step.
    if (event->modifiers() & Qt::ControlModifier)
        m_view.zoom(delta > 0 ? 0.5 : 2.0);
    else
        m_view.scrollBy(delta > 0 ? -0.1 : 0.1);
    event->accept();
}

void HistoryChartWidget::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        clearMeasurements();
        return;
    }
    if (event->key() == Qt::Key_T && event->modifiers() == Qt::NoModifier) {
        measureTimeConstant();
        return;
    }
    // The cursors are asked first, the view only if they did not take the key; what neither wants
    // goes to the base class, which lets it pass on to the parent.
    if (!m_cursors.key(event->key(), event->modifiers()) && !m_view.navigate(event->key()))
        QWidget::keyPressEvent(event);
}
