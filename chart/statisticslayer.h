// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// Each lane's statistics over the view, one line under its legend: the lowest, highest and
// mean value (the ADC3 lane's with the PWM setting's), shorter where the full line has no room.
class StatisticsLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
