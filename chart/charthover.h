// SPDX-License-Identifier: MIT
#pragma once

#include "chartview.h"

#include <QRect>
#include <QRectF>

#include <optional>

class QFontMetrics;
class QPainter;
class QPalette;

// The mouse over the chart: a line at the tick under it and a box with that tick's values,
// drawn over the chart's picture, never into it.
class ChartHover {
public:
    explicit ChartHover(const ChartView &view) : m_view(view) {}

    // The mouse's place across the chart; none once it left.
    void setX(std::optional<double> x) { m_x = x; }
    // The pixels the line and the box cover in `plot`; empty with no tick under the mouse.
    QRect area(QRectF plot, const QFontMetrics &fm) const;
    void draw(QPainter &p, QRectF plot, const QFontMetrics &fm, const QPalette &palette) const;

private:
    const ChartView &m_view;
    std::optional<double> m_x;
};
