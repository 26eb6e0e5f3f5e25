// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// Each lane's title in the colour of its line, its value grid with the values on the left, its
// frame; the ADC3 lane names its PWM line too and has the PWM's scale on the right.
class LaneScaleLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
