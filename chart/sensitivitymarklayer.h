// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// The sensitivity's changes in the ADC3 lane: a dashed line at each, labelled with the new
// factor where there is room (under the lines).
class SensitivityMarkLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
