// SPDX-License-Identifier: MIT
#include "characteristicplot.h"

#include "historychart.h"

#include <QLocale>
#include <QPainter>
#include <QStringList>

#include <cmath>

namespace {

// Uses the default locale's decimal sign but no thousands separator.
QString number(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

} // namespace

// Fixes the layout and both axis ranges once; at() and draw() only read them. The margins follow
// the font: with a height of 16 the plot starts 40 below the top and ends 52 above the bottom,
// which leaves room for the texts that draw() places there.
CharacteristicPlot::CharacteristicPlot(QSizeF size, const QFontMetrics &fm,
                                       const Characteristic &curve)
    : m_size(size), m_fm(fm), m_curve(curve) {
    const double h = fm.height();
    const double left = fm.horizontalAdvance(QStringLiteral("00000")) + 8;
    // A line for the axis' title above, two for the PWM's values and title beneath.
    m_plot = QRectF(left, 2 * h + 8, size.width() - left - 2 * h, size.height() - 5 * h - 12);
    Extent e;
    for (const CharacteristicPoint &p : curve.points) {
        e.low = std::min(e.low, float(p.volts));
        e.high = std::max(e.high, float(p.volts));
    }
    m_volts = rangeAround(e, ValueRange{0, 5, 1}, m_plot.height(), h);
    // Grid steps of round values, the axis ending at the setting's last.
    m_pwm = rangeAround(Extent{0, 255}, std::nullopt, m_plot.width(),
                        fm.horizontalAdvance(QStringLiteral("0000")));
    // Only the end is moved, not the step, so the last grid line may fall short of the right edge:
    // from 0 in steps of 50 it stands at 250, and the frame closes the axis at 255.
    m_pwm.high = 255;
}

// Maps linearly, with y subtracted from the bottom because the painter's y grows downwards: 2.5 V
// on an axis from 0 to 5 lands at half height. Nothing is clamped, so values off the axes give
// points outside the plot. Both ranges must be set and not empty, as their widths are divisors.
QPointF CharacteristicPlot::at(double pwm, double volts) const {
    const double x = m_plot.left() + (pwm - m_pwm.low) / (m_pwm.high - m_pwm.low) * m_plot.width();
    const double y =
        m_plot.bottom() - (volts - m_volts.low) / (m_volts.high - m_volts.low) * m_plot.height();
    return {x, y};
}

// The order of the checks picks the message: mixed sensitivities are reported before a missing
// line, so the hint about a second PWM value appears only when the points are comparable. After
// the last check the line is known to exist.
QString CharacteristicPlot::lineText() const {
    if (m_curve.points.empty())
        return QStringLiteral("Noch kein eingeschwungener Wert: die PWM-Einstellung einige "
                              "Sekunden halten, dann die nächste wählen.");
    if (m_curve.mixedSensitivity)
        return QStringLiteral("Die Punkte haben verschiedene Empfindlichkeiten: keine "
                              "Ausgleichsgerade.");
    if (!m_curve.line)
        return QStringLiteral("Für eine Ausgleichsgerade fehlt noch ein zweiter PWM-Wert.");
    const CharacteristicLine &l = *m_curve.line;
    // The sign is a text of its own and the offset is printed as its absolute value, so -0.012
    // reads "− 0.012" and not "+ -0.012". The slope needs more decimals because it is multiplied
    // by up to 255: rounding in the fifth place shifts the result by at most about 0.0013 V.
    return QStringLiteral("Ausgleichsgerade: U ≈ %1 V · PWM %2 %3 V")
        .arg(number(l.slope, 5), l.offset < 0 ? QStringLiteral("−") : QStringLiteral("+"),
             number(std::abs(l.offset), 3));
}

void CharacteristicPlot::draw(QPainter &p, const ChartStyle &style) const {
    p.fillRect(QRectF(QPointF(0, 0), m_size), style.background);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double h = m_fm.height();
    // Adding the step again and again gathers rounding errors; the extra half step keeps the top
    // grid line from being lost to them. The step must be positive or the loop does not end.
    for (double v = m_volts.low; v <= m_volts.high + m_volts.step / 2; v += m_volts.step) {
        const double y = at(0, v).y();
        p.setPen(QPen(style.grid, 0, Qt::DotLine));
        p.drawLine(QPointF(m_plot.left(), y), QPointF(m_plot.right(), y));
        p.setPen(style.text);
        p.drawText(QRectF(0, y - h / 2, m_plot.left() - 4, h), Qt::AlignRight | Qt::AlignVCenter,
                   number(v, m_volts.step >= 1     ? 0
                             : m_volts.step >= 0.1 ? 1
                                                   : 2));
    }
    // No half step of tolerance here: the axis ends at 255 whether or not a grid line falls there,
    // and a line beyond it would lie outside the frame.
    for (double v = m_pwm.low; v <= m_pwm.high; v += m_pwm.step) {
        const double x = at(v, 0).x();
        p.setPen(QPen(style.grid, 0, Qt::DotLine));
        p.drawLine(QPointF(x, m_plot.top()), QPointF(x, m_plot.bottom()));
        p.setPen(style.text);
        p.drawText(QRectF(x - 50, m_plot.bottom() + 2, 100, h), Qt::AlignHCenter, number(v, 0));
    }
    p.setPen(style.grid);
    p.drawRect(m_plot);
    p.setPen(style.text);
    p.drawText(QRectF(m_plot.left(), m_plot.bottom() + h + 4, m_plot.width(), h), Qt::AlignHCenter,
               QStringLiteral("PWM-Einstellung (0 bis 255)"));
    QString title = QStringLiteral("ADC3 wie angezeigt (V), eingeschwungen");
    // The first point's sensitivity can stand for the whole curve only because mixed ones are
    // excluded here.
    if (!m_curve.points.empty() && !m_curve.mixedSensitivity)
        title += QStringLiteral(", Empfindlichkeit ×%1").arg(m_curve.points.front().sensitivity);
    p.setPen(style.lineColour(Series::Adc3));
    p.drawText(QRectF(m_plot.left(), 4, m_plot.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
               title);
    // The equation takes the colour of the line it describes; the messages shown in its place use
    // the plain text colour.
    p.setPen(m_curve.line ? style.lineColour(Series::Pwm) : style.text);
    p.drawText(QRectF(m_plot.left(), h + 4, m_plot.width(), h), Qt::AlignLeft | Qt::AlignVCenter,
               lineText());

    p.save();
    // The fitted line runs over the full PWM range and may leave the voltage axis, for instance
    // with a negative offset on an axis starting at 0. The clip keeps it off the labels, and also
    // cuts marks that sit on the edge. restore() lifts it again, along with the brush and
    // antialiasing.
    p.setClipRect(m_plot);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (m_curve.line) {
        const CharacteristicLine &l = *m_curve.line;
        QPen dashed = style.pen(Series::Pwm);
        p.setPen(dashed);
        // at() is linear in both values, so the two ends are enough for the whole line.
        p.drawLine(at(m_pwm.low, l.offset + l.slope * m_pwm.low),
                   at(m_pwm.high, l.offset + l.slope * m_pwm.high));
    }
    // Round marks in ADC3's colour, ringed in the text's, so they show in grey print too.
    const double r = std::max(3.0, h / 3);
    p.setBrush(style.lineColour(Series::Adc3));
    p.setPen(QPen(style.text, std::max(1.0, style.lineWidth)));
    // Drawn after the line, so the marks lie on top of it. The radius is in pixels of the painter,
    // not in axis units, so they stay round whatever the ranges are.
    for (const CharacteristicPoint &point : m_curve.points)
        p.drawEllipse(at(point.pwm, point.volts), r, r);
    p.restore();
}
