// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// Each lane's value grid with the values on the left, never running into each other, and its
// frame; the ADC3 lane has the PWM's scale on the right. (The lanes' names are the legend's.)
class LaneScaleLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
