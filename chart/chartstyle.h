// SPDX-License-Identifier: MIT
#pragma once

#include "chartscale.h"
#include "tickpyramid.h"

#include <QColor>
#include <QPalette>

#include <vector>

class QPainter;

// The colours and the line width of one drawing of the chart. The lines' colours: dark and
// saturated on a light background, light on a dark one; apart in hue (and lightness) enough to
// tell on a washed-out projector and by most colour-blind eyes.
struct ChartStyle {
    struct Colours {
        QColor adc2, adc3, freq, pwm, mark;
        QColor cursor, fit; // the measuring cursors; a fitted curve over the data
    };

    // `lineWidth` 0: one pixel, whatever the scale. Wider pens go through the stroker, many
    // times slower on the thousands of points of a long span, so only pictures get them.
    explicit ChartStyle(const QPalette &palette, double lineWidth = 0);

    // A series' line colour.
    QColor lineColour(Series series) const;
    // Each line in the style's width, `style` dashes 6 widths long; a lone reading between gaps
    // as a dot.
    void drawLines(QPainter &p, const std::vector<Polyline> &lines, const QColor &colour,
                   Qt::PenStyle style = Qt::SolidLine) const;

    Colours colours;
    QColor background, text, grid, gap;
    double lineWidth = 0;
};
