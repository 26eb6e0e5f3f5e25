// SPDX-License-Identifier: MIT
#pragma once

// The chart's legend: each series' entry in the gap above its lane (the PWM's beside ADC3's),
// where the lane's title once stood, on the gap's upper line. On the screen an entry has a box that
// says whether its series is shown, and a click on the entry shows or hides it; in a picture it is
// only a piece of the series' line and its name.

#include "historytick.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QFontMetrics;

struct LegendEntry {
    Series series = Series::Adc2;
    QRectF rect;   // all of it: where a click shows or hides the series
    QRectF box;    // the box (empty in a picture)
    QLineF sample; // a piece of the series' line
    QPointF text;  // where its name's baseline begins
    QString name;
};

// The entries for a plot whose lanes have `laneGap` above them, in the legend's order (ADC2,
// ADC3, PWM, the frequency); with their boxes for the screen.
std::vector<LegendEntry> legendEntries(QRectF plot, double laneGap, const QFontMetrics &fm,
                                       bool boxes);
// The series whose entry holds `point`, if any.
std::optional<Series> legendSeriesAt(QRectF plot, double laneGap, const QFontMetrics &fm,
                                     QPointF point);
