// SPDX-License-Identifier: MIT
#pragma once

// The history chart's pixels as the window tests read them.

#include <QColor>
#include <QImage>
#include <QRectF>

// Columns in `lane` with bright, saturated pixels: a line drawn there (the grid and the text
// are grey).
inline int colouredColumns(const QImage &image, QRectF lane) {
    int columns = 0;
    for (int x = int(lane.left()) + 1; x < int(lane.right()); ++x)
        for (int y = int(lane.top()) + 1; y < int(lane.bottom()); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.saturation() > 120 && c.value() > 80) {
                ++columns;
                break;
            }
        }
    return columns;
}
