// SPDX-License-Identifier: MIT
#pragma once

#include "chartscale.h"
#include "tickpyramid.h"

#include <QColor>
#include <QPalette>
#include <QPen>

#include <vector>

class QPainter;

// The colours, pens and line width of one drawing of the chart. The lines' colours: dark and
// saturated on a light background, light on a dark one; apart in hue (and lightness) enough to
// tell on a washed-out projector and by most colour-blind eyes. Their strokes differ as well, so
// that a grey print still tells them apart.
struct ChartStyle {
    struct Colours {
        QColor adc2, adc3, freq, pwm, mark;
        QColor cursor, fit; // the measuring cursors; a fitted curve over the data
    };

    // `lineWidth` 0: one pixel, whatever the scale. Wider pens go through the stroker, slower on
    // the thousands of points of a long span, so only where they are asked for.
    explicit ChartStyle(const QPalette &palette, double lineWidth = 0);
    // For paper: dark lines on white, whatever the screen's palette.
    static ChartStyle forPrint(double lineWidth);
    // The data lines' width on a screen of `devicePixelRatio`: one pixel at scale 1, as many as
    // the scale above it; wider for the large display.
    static double screenLineWidth(double devicePixelRatio, bool large);

    // A series' line colour.
    QColor lineColour(Series series) const;
    // A series' pen: ADC2 solid, ADC3 solid and wider (so the PWM's dashes over it, where it has
    // settled on the setting, leave it showing on both sides), the PWM dashed, the frequency
    // solid, dash-dotted in print; the dashes scale with the width.
    QPen pen(Series series) const;
    // Each line in `pen`; a lone reading between gaps as a dot. On the screen a wide pen is
    // drawn as one-pixel lines side by side (fast); in print through the stroker (exact).
    void drawLines(QPainter &p, const std::vector<Polyline> &lines, const QPen &pen) const;

    Colours colours;
    QColor background, text, grid, gap;
    double lineWidth = 0;
    bool print = false; // a picture for saving: nothing that only the screen has ("jetzt")
};
