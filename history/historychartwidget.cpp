// SPDX-License-Identifier: MIT
#include "historychartwidget.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kLanes = 3;
constexpr double kLaneGap = 18;
constexpr std::int64_t kShortestSpanMs = 10'000;
const QColor kAdc2Colour(0, 90, 200);
const QColor kAdc3Colour(200, 0, 0);
const QColor kFreqColour(0, 130, 60);
const QColor kPwmColour(150, 90, 0);
const QColor kMarkColour(120, 0, 160);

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

void drawLines(QPainter &p, const std::vector<Polyline> &lines, const QColor &colour) {
    // A line one pixel wide: wider pens go through the stroker, many times slower on the
    // thousands of points of a long span.
    p.setPen(QPen(colour, 0));
    for (const Polyline &line : lines) {
        if (line.size() == 1)
            p.drawEllipse(line.front(), 1.5, 1.5); // a lone reading between gaps
        else
            p.drawPolyline(line.data(), int(line.size()));
    }
}

} // namespace

HistoryChartWidget::HistoryChartWidget(const HistoryStore &store, QWidget *parent)
    : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("historyChart"));
    setAccessibleName(QStringLiteral("Verlauf"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(360, 300);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TimeRange HistoryChartWidget::sessionRange() const {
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

void HistoryChartWidget::setSpanMs(std::int64_t spanMs) {
    m_spanMs = spanMs;
    if (!m_follow)
        scrollTo(m_endMs);
    update();
    emit viewChanged();
}

void HistoryChartWidget::scrollTo(std::int64_t endMs) {
    const TimeRange session = sessionRange();
    const std::int64_t latest = std::max(session.toMs, session.fromMs + m_spanMs);
    const std::int64_t earliest = std::min(latest, session.fromMs + m_spanMs);
    m_endMs = std::clamp(endMs, earliest, latest);
    m_follow = m_endMs >= latest;
    update();
    emit viewChanged();
}

void HistoryChartWidget::showNewTicks() {
    if (m_follow || m_spanMs == 0)
        update();
    emit viewChanged();
}

QRectF HistoryChartWidget::plotRect() const {
    const int labels = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8;
    const double bottom = fontMetrics().height() + 8;
    return QRectF(labels, 4, width() - 2.0 * labels, height() - 4 - bottom);
}

QRectF HistoryChartWidget::laneRect(QRectF plot, int lane) {
    const double h = (plot.height() - (kLanes - 1) * kLaneGap) / kLanes;
    return QRectF(plot.left(), plot.top() + lane * (h + kLaneGap) + kLaneGap, plot.width(),
                  h - kLaneGap);
}

void HistoryChartWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF plot = plotRect();
    const TimeRange time = visibleRange();
    const ChartScale timeScale(time, {}, plot);
    drawTimeGrid(p, plot, time, timeScale);
    for (int i = 0; i < kLanes; ++i)
        drawLane(p, laneRect(plot, i), i, time);
    drawHoveredTick(p, plot, timeScale);
}

void HistoryChartWidget::drawTimeGrid(QPainter &p, QRectF plot, TimeRange time,
                                      const ChartScale &timeScale) const {
    // In the system clock's whole steps.
    const QColor text = palette().color(QPalette::Text);
    const QColor grid = palette().color(QPalette::Mid);
    const QFontMetrics fm = fontMetrics();
    const std::int64_t clockOffset =
        m_store.empty() ? QDateTime::currentMSecsSinceEpoch()
                        : m_store.ticks().back().wallMs - m_store.ticks().back().sessionMs;
    const std::int64_t step = timeGridStepMs(time, plot.width());
    const std::int64_t utcOffsetMs =
        std::int64_t(QDateTime::currentDateTime().offsetFromUtc()) * 1000;
    const std::int64_t firstWall = time.fromMs + clockOffset + utcOffsetMs;
    const QString timeFormat =
        step >= 60'000 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss");
    for (std::int64_t w = (firstWall / step + 1) * step; w <= time.toMs + clockOffset + utcOffsetMs;
         w += step) {
        const std::int64_t ms = w - clockOffset - utcOffsetMs;
        const double x = timeScale.x(ms);
        p.setPen(QPen(grid, 0, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString label = QDateTime::fromMSecsSinceEpoch(ms + clockOffset).toString(timeFormat);
        p.setPen(text);
        p.drawText(QRectF(x - 50, plot.bottom() + 2, 100, fm.height()), Qt::AlignHCenter, label);
    }
}

void HistoryChartWidget::drawLane(QPainter &p, QRectF lane, int i, TimeRange time) const {
    const QColor colours[kLanes] = {kAdc2Colour, kAdc3Colour, kFreqColour};
    const Lane lanes[kLanes] = {Lane::Adc2, Lane::Adc3, Lane::Freq};
    const ValueRange fiveVolts{0, 5, 1};
    const QColor text = palette().color(QPalette::Text);
    const QColor grid = palette().color(QPalette::Mid);
    const QFontMetrics fm = fontMetrics();
    const ValueRange values = laneRange(
        m_store, lanes[i], time, lanes[i] == Lane::Freq ? std::nullopt : std::optional(fiveVolts));
    const ChartScale scale(time, values, valueArea(lane));
    // The title in the colour of its line; the ADC3 lane names its PWM line too.
    const QString title = QString::fromUtf8(laneTitle(i));
    const QRectF titleRect(lane.left(), lane.top() - kLaneGap, lane.width(), kLaneGap - 2);
    p.setPen(colours[i]);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignBottom, title);
    if (lanes[i] == Lane::Adc3) {
        p.setPen(kPwmColour);
        p.drawText(titleRect.adjusted(fm.horizontalAdvance(title + QLatin1Char(' ')), 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("PWM (0 bis 255, rechts)"));
    }
    for (double v = values.low; v <= values.high + values.step / 2; v += values.step) {
        const double y = scale.y(v);
        p.setPen(QPen(grid, 0, Qt::DotLine));
        p.drawLine(QPointF(lane.left(), y), QPointF(lane.right(), y));
        p.setPen(text);
        p.drawText(QRectF(0, y - fm.height() / 2.0, lane.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, number(v, values.step));
    }
    p.setPen(grid);
    p.drawRect(lane);

    p.save();
    p.setClipRect(lane.adjusted(0, -2, 0, 2));
    if (lanes[i] == Lane::Adc3) {
        const ChartScale pwmScale(time, {0, 255, 85}, valueArea(lane));
        drawLines(p, pwmSteps(m_store, time, pwmScale), kPwmColour);
        for (const SensitivityMark &m : sensitivityMarks(m_store, time, scale)) {
            p.setPen(QPen(kMarkColour, 1, Qt::DashLine));
            p.drawLine(QPointF(m.x, lane.top()), QPointF(m.x, lane.bottom()));
            p.setPen(kMarkColour);
            p.drawText(QPointF(m.x + 3, lane.top() + fm.ascent() + 1),
                       QStringLiteral("×%1").arg(m.sensitivity));
        }
    }
    drawLines(p, lanePolylines(m_store, lanes[i], time, scale), colours[i]);
    p.restore();
    if (lanes[i] == Lane::Adc3) { // the PWM scale on the right
        const ChartScale pwmScale(time, {0, 255, 85}, valueArea(lane));
        p.setPen(kPwmColour);
        for (int v : {0, 85, 170, 255})
            p.drawText(QRectF(lane.right() + 4, pwmScale.y(v) - fm.height() / 2.0,
                              width() - lane.right() - 4, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::number(v));
    }
}

void HistoryChartWidget::drawHoveredTick(QPainter &p, QRectF plot,
                                         const ChartScale &timeScale) const {
    if (!m_hoverX || m_store.empty())
        return;
    const auto index = m_store.nearest(timeScale.msAt(*m_hoverX));
    if (!index)
        return;
    const HistoryTick &t = m_store.ticks()[*index];
    const double x = timeScale.x(t.sessionMs);
    if (x < plot.left() || x > plot.right())
        return;
    const QFontMetrics fm = fontMetrics();
    p.setPen(QPen(palette().color(QPalette::Text), 1));
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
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
    const QString all = lines.join(QLatin1Char('\n'));
    QRectF box = fm.boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, all);
    box.adjust(-4, -3, 4, 3);
    box.moveTopLeft(QPointF(x + 8, plot.top() + 4));
    if (box.right() > plot.right())
        box.moveRight(x - 8);
    p.fillRect(box, palette().color(QPalette::ToolTipBase));
    p.setPen(palette().color(QPalette::ToolTipText));
    p.drawRect(box);
    p.drawText(box.adjusted(4, 3, -4, -3), Qt::AlignLeft, all);
}

void HistoryChartWidget::mouseMoveEvent(QMouseEvent *event) {
    m_hoverX = event->position().x();
    update();
}

void HistoryChartWidget::leaveEvent(QEvent *) {
    m_hoverX.reset();
    update();
}

void HistoryChartWidget::zoom(double factor) {
    const std::int64_t span =
        m_spanMs == 0 ? visibleRange().toMs - visibleRange().fromMs : m_spanMs;
    setSpanMs(std::max<std::int64_t>(kShortestSpanMs, std::llround(span * factor)));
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

void HistoryChartWidget::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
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
        QWidget::keyPressEvent(event);
    }
}
