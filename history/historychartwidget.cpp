// SPDX-License-Identifier: MIT
#include "historychartwidget.h"

#include "timespan.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kLanes = 3;
constexpr double kLaneGap = 18;
constexpr std::int64_t kShortestSpanMs = 10'000;
const ValueRange kPwmValues{0, 255, 85};

// The lines' colours: dark and saturated on a light background, light on a dark one; apart in
// hue (and lightness) enough to tell on a washed-out projector and by most colour-blind eyes.
struct Palette {
    QColor adc2, adc3, freq, pwm, mark;
};
Palette paletteFor(const QColor &background) {
    if (background.lightness() < 128)
        return {QColor(110, 170, 255), QColor(255, 95, 95), QColor(90, 220, 120),
                QColor(255, 190, 40), QColor(220, 140, 255)};
    return {QColor(0, 80, 210), QColor(210, 0, 0), QColor(0, 130, 50), QColor(225, 120, 0),
            QColor(130, 0, 170)};
}

const char *laneTitle(int lane) {
    switch (lane) {
    case 0:
        return "ADC2 (V)";
    case 1:
        return "ADC3 wie angezeigt (V)";
    default:
        return "Frequenz (kHz)";
    }
}

QString number(double value, double step) {
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator); // "1.004" would read as a fraction
    return locale.toString(value, 'f', decimals);
}

// Where a lane's values go: a little inside its frame, so a line at a bound stays visible.
QRectF valueArea(QRectF lane) {
    return lane.adjusted(0, 4, 0, -4);
}

// The plot inside `size`: room for the value labels left and right, the times beneath.
QRectF plotIn(QSizeF size, const QFontMetrics &fm) {
    const int labels = fm.horizontalAdvance(QStringLiteral("00000")) + 8;
    const double bottom = fm.height() + 8;
    return QRectF(labels, 4, size.width() - 2.0 * labels, size.height() - 4 - bottom);
}

} // namespace

struct HistoryChartWidget::Style {
    Palette colours;
    QColor background, text, grid, gap;
    // 0: one pixel, whatever the scale. Wider pens go through the stroker, many times slower
    // on the thousands of points of a long span, so only pictures get them.
    double lineWidth = 0;

    explicit Style(const QPalette &palette, double width = 0)
        : colours(paletteFor(palette.color(QPalette::Base))),
          background(palette.color(QPalette::Base)), text(palette.color(QPalette::Text)),
          grid(palette.color(QPalette::Mid)), lineWidth(width) {
        // Opaque: Qt hands translucent fills of many rows to its thread pool, and a wait for it
        // on a busy machine cost milliseconds for each of a year's hundreds of bands.
        const auto mix = [](int under, int over) { return (under * 215 + over * 40) / 255; };
        gap = QColor(mix(background.red(), text.red()), mix(background.green(), text.green()),
                     mix(background.blue(), text.blue()));
    }
    QPen pen(const QColor &colour, Qt::PenStyle style = Qt::SolidLine) const {
        QPen p(colour, lineWidth, style);
        if (style == Qt::DashLine)
            p.setDashPattern({6, 4}); // in line widths; a 1 px line gets 6 px dashes
        return p;
    }
    void drawLines(QPainter &p, const std::vector<Polyline> &lines, const QColor &colour,
                   Qt::PenStyle style = Qt::SolidLine) const {
        p.setPen(pen(colour, style));
        for (const Polyline &line : lines) {
            if (line.size() == 1)
                p.drawEllipse(line.front(), 1.5, 1.5); // a lone reading between gaps
            else
                p.drawPolyline(line.data(), int(line.size()));
        }
    }
};

HistoryChartWidget::HistoryChartWidget(const HistoryStore &store, QWidget *parent)
    : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("historyChart"));
    setAccessibleName(QStringLiteral("Verlauf"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TimeRange HistoryChartWidget::sessionRange() const {
    if (m_paused)
        return m_pausedSession;
    if (m_store.empty())
        return {0, 0};
    return {m_store.ticks().front().sessionMs, m_store.ticks().back().sessionMs};
}

TimeRange HistoryChartWidget::visibleRange() const {
    const TimeRange session = sessionRange();
    if (m_spanMs == 0)
        return {session.fromMs, std::max(session.toMs, session.fromMs + kShortestSpanMs)};
    const std::int64_t end = m_follow ? std::max(session.toMs, session.fromMs + m_spanMs) : m_endMs;
    return {end - m_spanMs, end};
}

std::int64_t HistoryChartWidget::shownSpanMs() const {
    const TimeRange shown = visibleRange();
    return shown.toMs - shown.fromMs;
}

std::size_t HistoryChartWidget::tickLimit() const {
    return m_paused ? m_pausedTicks : m_store.size();
}

void HistoryChartWidget::invalidate() {
    m_cacheValid = false;
    update();
}

void HistoryChartWidget::setSpanMs(std::int64_t spanMs) {
    m_spanMs = spanMs;
    if (!m_follow)
        scrollTo(m_endMs);
    invalidate();
    emit viewChanged();
}

void HistoryChartWidget::scrollTo(std::int64_t endMs) {
    const TimeRange session = sessionRange();
    const std::int64_t latest = std::max(session.toMs, session.fromMs + m_spanMs);
    const std::int64_t earliest = std::min(latest, session.fromMs + m_spanMs);
    m_endMs = std::clamp(endMs, earliest, latest);
    // A paused chart stays where it is put, even at its end.
    m_follow = !m_paused && m_endMs >= latest;
    invalidate();
    emit viewChanged();
}

void HistoryChartWidget::showNewTicks() {
    if (m_paused)
        return;
    // In the whole session's view a tick moves the picture by a fraction of a pixel: drawn
    // again only once the ticks since add up to something seen.
    if (m_spanMs == 0 && m_cacheValid && !newTicksShow()) {
        emit viewChanged();
        return;
    }
    if (m_follow || m_spanMs == 0)
        invalidate();
    emit viewChanged();
}

void HistoryChartWidget::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    if (paused) {
        m_endMs = visibleRange().toMs;
        m_pausedSession = sessionRange();
        m_pausedTicks = m_store.size();
        m_follow = false;
        m_paused = true;
    } else {
        m_paused = false;
        m_follow = true;
    }
    invalidate();
    emit viewChanged();
}

QRectF HistoryChartWidget::plotRect() const {
    return plotIn(size(), fontMetrics());
}

QColor HistoryChartWidget::lineColour(Series series, const QPalette &palette) {
    const Palette colours = paletteFor(palette.color(QPalette::Base));
    switch (series) {
    case Series::Adc2:
        return colours.adc2;
    case Series::Adc3:
        return colours.adc3;
    case Series::Freq:
        return colours.freq;
    case Series::Pwm:
        break;
    }
    return colours.pwm;
}

QRectF HistoryChartWidget::laneRect(QRectF plot, int lane) {
    const double h = (plot.height() - (kLanes - 1) * kLaneGap) / kLanes;
    return QRectF(plot.left(), plot.top() + lane * (h + kLaneGap) + kLaneGap, plot.width(),
                  h - kLaneGap);
}

ValueRange HistoryChartWidget::rangeOf(int lane, const ChartColumns &columns) {
    // Voltages at least 0 to 5 V; without readings in view (the board silent), the lane keeps
    // the range it last had from readings, or else that of the session before the view.
    const std::optional<ValueRange> fiveVolts =
        lane == 2 ? std::nullopt : std::optional(ValueRange{0, 5, 1});
    const Extent shown = columns.extent(Lane(lane));
    auto &real = m_realRanges[std::size_t(lane)];
    if (!shown.empty())
        real = rangeAround(shown, fiveVolts);
    else if (!real) {
        const Extent before = seriesExtent(
            m_store, Lane(lane), {sessionRange().fromMs, visibleRange().fromMs}, tickLimit());
        if (!before.empty())
            real = rangeAround(before, fiveVolts);
    }
    return real ? *real : rangeAround(shown, fiveVolts);
}

HistoryChartWidget::Drawn HistoryChartWidget::drawChart(QPainter &p, QSizeF size,
                                                        const Style &style) {
    ++m_renders;
    p.fillRect(QRectF(QPointF(0, 0), size), style.background);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF plot = plotIn(size, QFontMetrics(p.font()));
    const TimeRange time = visibleRange();
    const ChartColumns columns(m_store, ChartScale(time, {}, plot), tickLimit());
    drawTimeGrid(p, plot, time, style);
    drawGaps(p, plot, columns, style, false);
    for (int lane = 0; lane < kLanes; ++lane)
        drawLane(p, plot, lane, columns, style);
    drawGaps(p, plot, columns, style, true);
    if (!m_paused && !m_finished)
        drawNow(p, plot, time, style);
    Drawn drawn{time, plot, tickLimit(), m_drawnRanges, {}, {}};
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
        drawn.extents[k] = columns.extent(Series(k));
        drawn.lastColumn[k] = columns.lastColumn(Series(k));
    }
    return drawn;
}

bool HistoryChartWidget::newTicksShow() const {
    const auto &ticks = m_store.ticks();
    const Drawn &d = m_drawn;
    if (d.ticks == 0 || d.ticks > ticks.size() || visibleRange().fromMs != d.time.fromMs)
        return true;
    // The time axis stretches: the newest tick's place moves by this much.
    const double span = double(d.time.toMs - d.time.fromMs);
    const TimeRange now = visibleRange();
    if (d.plot.width() * (1 - span / double(now.toMs - now.fromMs)) >= 0.5)
        return true;
    for (std::size_t i = d.ticks; i < ticks.size(); ++i) {
        const HistoryTick &t = ticks[i];
        const HistoryTick &before = ticks[i - 1];
        // A gap, a partial answer, a new sensitivity or PWM: drawn at once.
        if (answerOf(t) != Answer::Full || answerOf(before) != Answer::Full ||
            t.sensitivity != before.sensitivity || t.pwm != before.pwm)
            return true;
        for (int lane = 0; lane < kLanes; ++lane) {
            const float v = float(*seriesValue(t, Lane(lane))); // as the summary keeps it
            const Extent &all = d.extents[std::size_t(lane)];
            const Extent &last = d.lastColumn[std::size_t(lane)];
            // Outside the lane's values its range may change; outside the last column's by half
            // a pixel, its line grows.
            if (last.empty() || v < all.low || v > all.high)
                return true;
            const ChartScale scale(d.time, d.ranges[std::size_t(lane)],
                                   valueArea(laneRect(d.plot, lane)));
            const double y = scale.y(v);
            if (y < scale.y(last.high) - 0.5 || y > scale.y(last.low) + 0.5)
                return true;
        }
    }
    return false;
}

void HistoryChartWidget::drawTimeGrid(QPainter &p, QRectF plot, TimeRange time,
                                      const Style &style) {
    // In the system clock's whole steps; dates once a step is a day or more.
    const QFontMetrics fm(p.font());
    const std::int64_t clockOffset =
        m_store.empty() ? QDateTime::currentMSecsSinceEpoch()
                        : m_store.ticks().back().wallMs - m_store.ticks().back().sessionMs;
    const std::int64_t step = timeGridStepMs(time, plot.width());
    const ChartScale timeScale(time, {}, plot);
    const std::int64_t utcOffsetMs =
        std::int64_t(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
    const std::int64_t firstWall = time.fromMs + clockOffset + utcOffsetMs;
    const QString timeFormat = step >= 86'400'000 ? QStringLiteral("dd.MM.")
                               : step >= 60'000   ? QStringLiteral("HH:mm")
                                                  : QStringLiteral("HH:mm:ss");
    for (std::int64_t w = (firstWall / step + 1) * step; w <= time.toMs + clockOffset + utcOffsetMs;
         w += step) {
        const std::int64_t ms = w - clockOffset - utcOffsetMs;
        const double x = timeScale.x(ms);
        p.setPen(QPen(style.grid, 0, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString label = QDateTime::fromMSecsSinceEpoch(ms + clockOffset).toString(timeFormat);
        p.setPen(style.text);
        p.drawText(QRectF(x - 50, plot.bottom() + 2, 100, fm.height()), Qt::AlignHCenter, label);
    }
}

void HistoryChartWidget::drawGaps(QPainter &p, QRectF plot, const ChartColumns &columns,
                                  const Style &style, bool labels) {
    // Shaded over all three lanes, so a silent board never looks like time not reached yet;
    // the labels go over the lanes' frames, drawn after them.
    const QString label = QStringLiteral("keine Antwort");
    const QFontMetrics fm(p.font());
    p.save();
    p.setClipRect(plot);
    for (const GapBand &g : columns.gaps()) {
        const QRectF band(QPointF(std::max(g.fromX, plot.left()) - 1, plot.top()),
                          QPointF(std::min(g.toX, plot.right()) + 1, plot.bottom()));
        if (band.width() <= 0)
            continue;
        if (!labels) {
            p.fillRect(band, style.gap);
            continue;
        }
        // On one line, on two where that is too wide, or not at all.
        QString text = label;
        if (band.width() < fm.horizontalAdvance(label) + 6)
            text.replace(QLatin1Char(' '), QLatin1Char('\n'));
        QRectF box = fm.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignHCenter, text);
        if (band.width() < box.width() + 6)
            continue;
        box.moveCenter(QPointF(band.center().x(), plot.top() + box.height() / 2 + 1));
        p.fillRect(box.adjusted(-2, 0, 2, 0), style.gap);
        p.setPen(style.text);
        p.drawText(box, Qt::AlignHCenter, text);
    }
    p.restore();
}

void HistoryChartWidget::drawLane(QPainter &p, QRectF plot, int i, const ChartColumns &columns,
                                  const Style &style) {
    const QFontMetrics fm(p.font());
    const Lane lanes[kLanes] = {Lane::Adc2, Lane::Adc3, Lane::Freq};
    const QColor colours[kLanes] = {style.colours.adc2, style.colours.adc3, style.colours.freq};
    const QRectF lane = laneRect(plot, i);
    const ValueRange values = rangeOf(i, columns);
    m_drawnRanges[std::size_t(i)] = values;
    const ChartScale scale(visibleRange(), values, valueArea(lane));
    const bool adc3 = lanes[i] == Lane::Adc3;

    // The title in the colour of its line; the ADC3 lane names its PWM line too.
    const QString title = QString::fromUtf8(laneTitle(i));
    const QRectF titleRect(lane.left(), lane.top() - kLaneGap, lane.width(), kLaneGap - 2);
    p.setPen(colours[i]);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, title);
    if (adc3) {
        p.setPen(style.colours.pwm);
        p.drawText(titleRect.adjusted(fm.horizontalAdvance(title + QLatin1Char(' ')), 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("- - PWM (0 bis 255, rechts)"));
    }
    for (double v = values.low; v <= values.high + values.step / 2; v += values.step) {
        const double y = scale.y(v);
        p.setPen(QPen(style.grid, 0, Qt::DotLine));
        p.drawLine(QPointF(lane.left(), y), QPointF(lane.right(), y));
        p.setPen(style.text);
        p.drawText(QRectF(0, y - fm.height() / 2.0, lane.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, number(v, values.step));
    }
    p.setPen(style.grid);
    p.drawRect(lane);

    p.save();
    p.setClipRect(lane.adjusted(0, -2, 0, 2));
    if (adc3) {
        // Cosmetic: a dashed pen of width 1 goes through the stroker, slow for hundreds.
        p.setPen(QPen(style.colours.mark, 0, Qt::DashLine));
        for (const SensitivityMark &m : columns.marks())
            p.drawLine(QPointF(m.x, lane.top()), QPointF(m.x, lane.bottom()));
        p.setPen(style.colours.mark);
        const auto width = [&fm](const QString &s) { return double(fm.horizontalAdvance(s)); };
        for (const MarkLabel &l : markLabels(columns.marks(), lane.right(), width))
            p.drawText(QPointF(l.x, lane.top() + fm.ascent() + 1), l.text);
    }
    style.drawLines(p, columns.lines(lanes[i], scale), colours[i]);
    if (adc3) {
        // On top and dashed: at sensitivity 1 ADC3 settles on PWM/255 of 5 V, right under it.
        const ChartScale pwmScale(visibleRange(), kPwmValues, valueArea(lane));
        style.drawLines(p, columns.lines(Series::Pwm, pwmScale), style.colours.pwm, Qt::DashLine);
    }
    p.restore();
    if (adc3) { // the PWM scale on the right
        const ChartScale pwmScale(visibleRange(), kPwmValues, valueArea(lane));
        p.setPen(style.colours.pwm);
        for (int v : {0, 85, 170, 255})
            p.drawText(QRectF(lane.right() + 4, pwmScale.y(v) - fm.height() / 2.0, plot.left(),
                              fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::number(v));
    }
}

void HistoryChartWidget::setFinished(bool finished) {
    m_finished = finished;
    invalidate();
}

void HistoryChartWidget::drawNow(QPainter &p, QRectF plot, TimeRange time, const Style &style) {
    // Where the newest tick is: beyond it the axis is not reached yet.
    if (m_store.empty())
        return;
    const double x = ChartScale(time, {}, plot).x(sessionRange().toMs);
    if (x < plot.left() || x > plot.right())
        return;
    p.setPen(QPen(style.text, 0, Qt::DashLine));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    const QString label = QStringLiteral("jetzt");
    const QFontMetrics fm(p.font());
    const double w = fm.horizontalAdvance(label);
    const double left = x + 3 + w <= plot.right() ? x + 3 : x - 3 - w;
    p.setPen(style.text);
    p.drawText(QPointF(left, plot.top() + fm.ascent()), label);
}

QString HistoryChartWidget::pictureTitle() const {
    const TimeRange time = visibleRange();
    const std::int64_t clockOffset =
        m_store.empty() ? QDateTime::currentMSecsSinceEpoch() - time.toMs
                        : m_store.ticks().back().wallMs - m_store.ticks().back().sessionMs;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(time.fromMs + clockOffset);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(time.toMs + clockOffset);
    return QStringLiteral("Tiny13 – Verlauf %1").arg(timeSpanText(from, to));
}

QImage HistoryChartWidget::picture(int width) {
    const double scale = double(width) / std::max(1, this->width());
    const QFontMetrics fm(font());
    const double titleHeight = fm.height() + 8;
    const QSizeF chart = size();
    QImage image(width, int(std::lround((chart.height() + titleHeight) * scale)),
                 QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(font());
    p.scale(scale, scale);
    const Style style(palette(), 1.0); // a pen one chart pixel wide: thicker than the screen's
    p.fillRect(QRectF(0, 0, chart.width(), titleHeight), style.background);
    p.setPen(style.text);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRectF(8, 4, chart.width() - 16, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               pictureTitle());
    p.setFont(font());
    p.translate(0, titleHeight);
    drawChart(p, chart, style);
    return image;
}

void HistoryChartWidget::paintEvent(QPaintEvent *event) {
    const qreal dpr = devicePixelRatioF();
    if (!m_cacheValid || m_cache.size() != size() * dpr) {
        m_cache = QPixmap(size() * dpr);
        m_cache.setDevicePixelRatio(dpr);
        QPainter cache(&m_cache);
        cache.setFont(font());
        m_drawn = drawChart(cache, size(), Style(palette()));
        m_cacheValid = true;
    }
    QPainter p(this);
    p.drawPixmap(
        event->rect(), m_cache,
        QRectF(QPointF(event->rect().topLeft()) * dpr, QSizeF(event->rect().size()) * dpr));
    drawHover(p);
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

namespace {

// The tick under the mouse: where its line goes and what its box says.
struct Hover {
    double x = 0;
    QRectF box;
    QString text;
};

std::optional<Hover> hoverAt(const HistoryStore &store, std::size_t limit, TimeRange time,
                             QRectF plot, double mouseX, const QFontMetrics &fm) {
    if (store.empty() || limit == 0)
        return std::nullopt;
    const ChartScale timeScale(time, {}, plot);
    const auto found = store.nearest(timeScale.msAt(mouseX));
    if (!found)
        return std::nullopt;
    const HistoryTick &t = store.ticks()[std::min(*found, limit - 1)];
    Hover h;
    h.x = timeScale.x(t.sessionMs);
    if (h.x < plot.left() || h.x > plot.right())
        return std::nullopt;
    const QString dp = QLocale().decimalPoint();
    auto volts = [&dp](std::optional<double> v) {
        return v ? voltnumber(*v, dp) + QStringLiteral(" V") : QStringLiteral("keine Antwort");
    };
    QStringList lines;
    lines << QDateTime::fromMSecsSinceEpoch(t.wallMs).toString(QStringLiteral("HH:mm:ss"))
          << QStringLiteral("ADC2: ") + volts(t.adc2Volts())
          << QStringLiteral("ADC3: %1 (×%2)").arg(volts(t.adc3ShownVolts())).arg(t.sensitivity)
          << QStringLiteral("Frequenz: ") +
                 (t.freqKHz() ? QString::number(*t.freqKHz()) + QStringLiteral(" kHz")
                              : QStringLiteral("keine Antwort"))
          << QStringLiteral("PWM: ") +
                 (t.pwmSetting() ? QString::number(*t.pwmSetting()) : QStringLiteral("–"));
    h.text = lines.join(QLatin1Char('\n'));
    h.box = fm.boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, h.text);
    h.box.adjust(-4, -3, 4, 3);
    h.box.moveTopLeft(QPointF(h.x + 8, plot.top() + 4));
    if (h.box.right() > plot.right())
        h.box.moveRight(h.x - 8);
    return h;
}

} // namespace

QRect HistoryChartWidget::hoverArea() const {
    if (!m_hoverX)
        return {};
    const QRectF plot = plotRect();
    const auto h = hoverAt(m_store, tickLimit(), visibleRange(), plot, *m_hoverX, fontMetrics());
    if (!h)
        return {};
    const QRectF line(h->x - 1, plot.top() - 1, 3, plot.height() + 2);
    return line.united(h->box).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void HistoryChartWidget::drawHover(QPainter &p) {
    if (!m_hoverX)
        return;
    const QRectF plot = plotRect();
    const auto h = hoverAt(m_store, tickLimit(), visibleRange(), plot, *m_hoverX, fontMetrics());
    if (!h)
        return;
    p.setPen(QPen(palette().color(QPalette::Text), 1));
    p.drawLine(QPointF(h->x, plot.top()), QPointF(h->x, plot.bottom()));
    p.fillRect(h->box, palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawRect(h->box);
    p.drawText(h->box.adjusted(4, 3, -4, -3), Qt::AlignLeft, h->text);
}

void HistoryChartWidget::mousePressEvent(QMouseEvent *event) {
    // The keys go where the user looks: a click on the chart makes its window the active one
    // even where the window manager does not, and the chart the focus.
    window()->activateWindow();
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void HistoryChartWidget::mouseMoveEvent(QMouseEvent *event) {
    // Only the old and the new marker's area are painted again, from the picture.
    const QRect before = hoverArea();
    m_hoverX = event->position().x();
    update(QRegion(before) + QRegion(hoverArea()));
}

void HistoryChartWidget::leaveEvent(QEvent *) {
    const QRect before = hoverArea();
    m_hoverX.reset();
    update(before);
}

void HistoryChartWidget::zoom(double factor) {
    setSpanMs(std::max<std::int64_t>(kShortestSpanMs, std::llround(shownSpanMs() * factor)));
}

void HistoryChartWidget::scrollBy(double spans) {
    if (m_spanMs == 0)
        return;
    const TimeRange now = visibleRange();
    scrollTo(now.toMs + std::llround(spans * double(m_spanMs)));
}

void HistoryChartWidget::wheelEvent(QWheelEvent *event) {
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier)
        zoom(delta > 0 ? 0.5 : 2.0);
    else
        scrollBy(delta > 0 ? -0.1 : 0.1);
    event->accept();
}

bool HistoryChartWidget::navigate(int key) {
    switch (key) {
    case Qt::Key_Left:
        scrollBy(-0.1);
        break;
    case Qt::Key_Right:
        scrollBy(0.1);
        break;
    case Qt::Key_PageUp:
        scrollBy(-1);
        break;
    case Qt::Key_PageDown:
        scrollBy(1);
        break;
    case Qt::Key_Home:
        if (m_spanMs != 0)
            scrollTo(sessionRange().fromMs);
        break;
    case Qt::Key_End:
        scrollTo(sessionRange().toMs);
        break;
    case Qt::Key_Plus:
        zoom(0.5);
        break;
    case Qt::Key_Minus:
        zoom(2.0);
        break;
    default:
        return false;
    }
    return true;
}

void HistoryChartWidget::keyPressEvent(QKeyEvent *event) {
    if (!navigate(event->key()))
        QWidget::keyPressEvent(event);
}
