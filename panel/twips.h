// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

#include <cmath>

// Layout lengths are in twips: 15 twips make one device-independent pixel (96 dots per inch).
constexpr double kTwipsPerPixel = 15.0;

inline int twipsToPixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline QRect twipsRect(int left, int top, int width, int height) {
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}
