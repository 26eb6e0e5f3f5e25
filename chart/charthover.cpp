// SPDX-License-Identifier: MIT
#include "charthover.h"

#include "timetexts.h"
#include "volttext.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QStringList>

#include <algorithm>

namespace {

// The tick under the mouse: where its line goes and what its box says.
struct Hover {
    double x = 0;
    QRectF box;
    QString text;
};

// Finds the tick nearest to the mouse and lays out its box. Nothing is stored, so area() and
// draw() get the same result as long as view, plot, font and mouse position are the same.
std::optional<Hover> hoverAt(const ChartView &view, QRectF plot, double mouseX,
                             const QFontMetrics &fm) {
    const HistoryStore &store = view.store();
    const std::size_t limit = view.tickLimit();
    if (store.empty() || limit == 0)
        return std::nullopt;
    // Only the time axis is used here, so the value range stays empty.
    const ChartScale timeScale(view.visibleRange(), {}, plot);
    const auto found = store.nearest(timeScale.msAt(mouseX));
    if (!found)
        return std::nullopt;
    // Capped to the ticks shown, as the store of a paused chart may hold newer ones.
    const HistoryTick &t = store.ticks()[std::min(*found, limit - 1)];
    Hover h;
    h.x = timeScale.x(t.sessionMs);
    // The nearest tick can lie outside the view, for instance where the view reaches past the
    // first or last one; then there is no hover.
    if (h.x < plot.left() || h.x > plot.right())
        return std::nullopt;
    const QString dp = QLocale().decimalPoint();
    auto volts = [&dp](std::optional<double> v) {
        return v ? voltnumber(*v, dp) + QStringLiteral(" V") : QStringLiteral("keine Antwort");
    };
    QStringList lines;
    lines << clockText(t.wallMs) << QStringLiteral("ADC2: ") + volts(t.adc2Volts())
          << QStringLiteral("ADC3: %1 (×%2)").arg(volts(t.adc3ShownVolts())).arg(t.sensitivity)
          << QStringLiteral("Frequenz: ") +
                 (t.freqKHz() ? QString::number(*t.freqKHz()) + QStringLiteral(" kHz")
                              : QStringLiteral("keine Antwort"))
          << QStringLiteral("PWM: ") +
                 (t.pwmSetting() ? QString::number(*t.pwmSetting()) : QStringLiteral("–"));
    h.text = lines.join(QLatin1Char('\n'));
    h.box = fm.boundingRect(QRect(0, 0, 400, 400), Qt::AlignLeft, h.text);
    // Room around the text, taken off again when draw() places it.
    h.box.adjust(-4, -3, 4, 3);
    h.box.moveTopLeft(QPointF(h.x + 8, plot.top() + 4));
    // Flips the box to the left of the line where it would stick out: with the plot ending at 500,
    // the line at 450 and a box 100 wide, its right end would be at 558, so it moves to 442.
    if (h.box.right() > plot.right())
        h.box.moveRight(h.x - 8);
    return h;
}

} // namespace

QRect ChartHover::area(QRectF plot, const QFontMetrics &fm) const {
    if (!m_x)
        return {};
    const auto h = hoverAt(m_view, plot, *m_x, fm);
    if (!h)
        return {};
    const QRectF line(h->x - 1, plot.top() - 1, 3, plot.height() + 2);
    // Must cover all that draw() paints; rounding outwards and the margin take in the pen's width.
    return line.united(h->box).toAlignedRect().adjusted(-2, -2, 2, 2);
}

void ChartHover::draw(QPainter &p, QRectF plot, const QFontMetrics &fm,
                      const QPalette &palette) const {
    if (!m_x)
        return;
    const auto h = hoverAt(m_view, plot, *m_x, fm);
    if (!h)
        return;
    p.setPen(QPen(palette.color(QPalette::Text), 1));
    p.drawLine(QPointF(h->x, plot.top()), QPointF(h->x, plot.bottom()));
    // Filled first, so that the border and the text lie on top.
    p.fillRect(h->box, palette.color(QPalette::ToolTipBase));
    p.setPen(palette.color(QPalette::ToolTipText));
    p.drawRect(h->box);
    p.drawText(h->box.adjusted(4, 3, -4, -3), Qt::AlignLeft, h->text);
}
