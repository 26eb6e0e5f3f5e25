// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

class HistoryChartWidget;

// The chart as a picture to print or project: the span it shows (or its characteristic curve),
// at its own proportions but a width of its own, dark lines on white whatever the screen's
// palette, lines drawn wider, no mouse marker and no "jetzt", a title line above it, and under
// the chart what the cursors read and the time constant, where there are such.
class ChartPicture {
public:
    // A saved picture's width in pixels: for a worksheet or a projector, whatever the window's.
    static constexpr int kWidth = 1600;
    enum class Content { Chart, Characteristic };

    explicit ChartPicture(HistoryChartWidget &chart, Content content = Content::Chart)
        : m_chart(chart), m_content(content) {}

    // "Tiny13", what it shows, the date and the span of the data shown: from its first tick in
    // view to its last.
    QString title() const;
    QImage image(int width = kWidth) const;

private:
    HistoryChartWidget &m_chart;
    Content m_content = Content::Chart;
};
