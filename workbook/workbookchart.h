// SPDX-License-Identifier: MIT
#pragma once

// The workbook's chart as DrawingML: a scatter chart with lines, some series on the left axis
// and the others on a second axis at the right. libxlsxwriter writes charts with one value axis
// only; the workbook's package gets this part in place of the one the library wrote.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

struct ChartSeries {
    QString name;   // a cell reference ("Messwerte!$D$1") naming the series
    QString xCells; // "Messwerte!$B$2:$B$101"
    QString yCells;
    bool secondAxis = false;
    bool dashed = false;
};

struct ChartAxis {
    QString title;
    std::optional<double> min, max;
};

struct ChartSpec {
    QString title;
    ChartAxis x, y, y2;
    std::vector<ChartSeries> series;
};

QByteArray chartXml(const ChartSpec &spec);
