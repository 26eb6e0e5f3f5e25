// SPDX-License-Identifier: MIT
#include "chartstyle.h"

#include <QPainter>

#include <cmath>

namespace {

ChartStyle::Colours coloursOn(const QColor &background) {
    if (background.lightness() < 128)
        return {QColor(110, 170, 255), QColor(255, 95, 95),   QColor(90, 220, 120),
                QColor(255, 190, 40),  QColor(220, 140, 255), QColor(235, 235, 235),
                QColor(60, 225, 225)};
    return {QColor(0, 80, 210),  QColor(210, 0, 0),  QColor(0, 130, 50), QColor(225, 120, 0),
            QColor(130, 0, 170), QColor(25, 25, 25), QColor(0, 140, 150)};
}

QPalette printPalette() {
    QPalette palette;
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Mid, QColor(185, 185, 185)); // the grid well lighter than a line
    return palette;
}

// Darker than the screen's, so that each line prints as a dark grey too.
const ChartStyle::Colours kPrintColours{QColor(0, 70, 190), QColor(200, 0, 0),   QColor(0, 120, 40),
                                        QColor(180, 90, 0), QColor(120, 0, 160), QColor(25, 25, 25),
                                        QColor(0, 140, 150)};

} // namespace

ChartStyle::ChartStyle(const QPalette &palette, double lineWidth)
    : colours(coloursOn(palette.color(QPalette::Base))), background(palette.color(QPalette::Base)),
      text(palette.color(QPalette::Text)), grid(palette.color(QPalette::Mid)),
      lineWidth(lineWidth) {
    // Opaque: Qt hands translucent fills of many rows to its thread pool, and a wait for it on
    // a busy machine cost milliseconds for each of a year's hundreds of bands.
    const auto mix = [](int under, int over) { return (under * 215 + over * 40) / 255; };
    gap = QColor(mix(background.red(), text.red()), mix(background.green(), text.green()),
                 mix(background.blue(), text.blue()));
}

ChartStyle ChartStyle::forPrint(double lineWidth) {
    ChartStyle style(printPalette(), lineWidth);
    style.colours = kPrintColours;
    style.print = true;
    return style;
}

double ChartStyle::screenLineWidth(double devicePixelRatio, bool large) {
    if (large)
        return 2.0;
    // A pen of width 0 is one device pixel: at scale 2 a logical pixel is two.
    return devicePixelRatio > 1.25 ? 1.0 : 0.0;
}

QColor ChartStyle::lineColour(Series series) const {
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

QPen ChartStyle::pen(Series series) const {
    QPen p(lineColour(series), lineWidth);
    switch (series) {
    case Series::Adc2:
        break;
    case Series::Adc3:
        p.setWidthF(lineWidth > 0 ? 2.5 * lineWidth : 3.0);
        break;
    case Series::Pwm:
        p.setDashPattern({6, 4}); // in line widths: a 1 px line gets 6 px dashes
        p.setCapStyle(Qt::FlatCap);
        break;
    case Series::Freq:
        // Alone in its lane and apart in colour on the screen; on paper its own stroke.
        if (print) {
            p.setDashPattern({8, 3, 2, 3});
            p.setCapStyle(Qt::FlatCap);
        }
        break;
    }
    return p;
}

void ChartStyle::drawLines(QPainter &p, const std::vector<Polyline> &lines, const QPen &pen) const {
    const auto draw = [&p, &lines] {
        for (const Polyline &line : lines) {
            if (line.size() == 1)
                p.drawEllipse(line.front(), 1.5, 1.5); // a lone reading between gaps
            else
                p.drawPolyline(line.data(), int(line.size()));
        }
    };
    const double scale = p.deviceTransform().m11(); // device pixels to a unit
    const int wide = pen.widthF() > 0 ? int(std::lround(pen.widthF() * scale)) : 1;
    if (print || wide <= 1) {
        p.setPen(pen);
        draw();
        return;
    }
    // On the screen a wide line is one-pixel lines side by side, filling a disc: a wide pen
    // goes through the stroker, and a year's columns of ups and downs took 130 ms so.
    QPen thin = pen;
    thin.setWidth(0);
    if (pen.style() == Qt::CustomDashLine) {
        QList<qreal> dashes = pen.dashPattern();
        for (qreal &d : dashes)
            d *= wide;
        thin.setDashPattern(dashes);
    }
    p.setPen(thin);
    const double centre = (wide - 1) / 2.0;
    const double shift = std::floor(centre);
    for (int dy = 0; dy < wide; ++dy)
        for (int dx = 0; dx < wide; ++dx) {
            if ((dx - centre) * (dx - centre) + (dy - centre) * (dy - centre) >
                centre * centre + 0.5)
                continue;
            p.save();
            p.translate((dx - shift) / scale, (dy - shift) / scale);
            draw();
            p.restore();
        }
}
