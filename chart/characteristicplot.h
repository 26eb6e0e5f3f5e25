// SPDX-License-Identifier: MIT
#pragma once

#include "characteristic.h"
#include "chartscale.h"
#include "chartstyle.h"

#include <QFontMetrics>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The characteristic curve in a rectangle, for the "Kennlinie" view and its picture: the PWM
// setting from 0 to 255 across, ADC3 as shown up, a point for each value reached, the fitted
// straight line dashed with its equation, and a plain word where there is nothing to show.
class CharacteristicPlot {
public:
    CharacteristicPlot(QSizeF size, const QFontMetrics &fm, const Characteristic &curve);

    QRectF plot() const { return m_plot; }
    ValueRange volts() const { return m_volts; }
    // Where a PWM value and a voltage lie.
    QPointF at(double pwm, double volts) const;
    void draw(QPainter &p, const ChartStyle &style) const;
    // "U ≈ 0,0196 V · PWM + 0,003 V", or why there is no line.
    QString lineText() const;

private:
    QSizeF m_size;
    QFontMetrics m_fm;
    const Characteristic &m_curve;
    QRectF m_plot;
    ValueRange m_pwm{0, 255, 50};
    ValueRange m_volts;
};
