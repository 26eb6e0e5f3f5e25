// SPDX-License-Identifier: MIT
#include "chartstyle.h"

#include <QPainter>
#include <QPen>

namespace {

ChartStyle::Colours coloursOn(const QColor &background) {
    if (background.lightness() < 128)
        return {QColor(110, 170, 255), QColor(255, 95, 95),   QColor(90, 220, 120),
                QColor(255, 190, 40),  QColor(220, 140, 255), QColor(235, 235, 235),
                QColor(60, 225, 225)};
    return {QColor(0, 80, 210),  QColor(210, 0, 0),  QColor(0, 130, 50), QColor(225, 120, 0),
            QColor(130, 0, 170), QColor(25, 25, 25), QColor(0, 140, 150)};
}

QPen linePen(const QColor &colour, double width, Qt::PenStyle style) {
    QPen p(colour, width, style);
    if (style == Qt::DashLine)
        p.setDashPattern({6, 4}); // in line widths; a 1 px line gets 6 px dashes
    return p;
}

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

void ChartStyle::drawLines(QPainter &p, const std::vector<Polyline> &lines, const QColor &colour,
                           Qt::PenStyle style) const {
    p.setPen(linePen(colour, lineWidth, style));
    for (const Polyline &line : lines) {
        if (line.size() == 1)
            p.drawEllipse(line.front(), 1.5, 1.5); // a lone reading between gaps
        else
            p.drawPolyline(line.data(), int(line.size()));
    }
}
