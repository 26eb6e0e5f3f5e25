// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// The lanes' lines of the series shown: ADC2, ADC3 as shown, the frequency, broken where a
// reading did not arrive; over ADC3 the PWM setting's steps, thin and dashed.
class LaneLineLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
