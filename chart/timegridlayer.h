// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// The time axis: dotted lines at the system clock's whole steps, their times beneath the plot
// (dates once a step is a day or more).
class TimeGridLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
