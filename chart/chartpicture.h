// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

class HistoryChartWidget;

// The chart as a picture to print or project: the span it shows, at its own proportions but a
// width of its own, lines drawn wider, no mouse marker, a title line above it, and under it
// what the cursors read and the time constant, where there are such.
class ChartPicture {
public:
    // A saved picture's width in pixels: for a worksheet or a projector, whatever the window's.
    static constexpr int kWidth = 1600;

    explicit ChartPicture(HistoryChartWidget &chart) : m_chart(chart) {}

    // "Tiny13", the date and the time span shown.
    QString title() const;
    QImage image(int width = kWidth) const;
    // Writes the picture as PNG, atomically; false (with `error`) on failure.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    HistoryChartWidget &m_chart;
};
