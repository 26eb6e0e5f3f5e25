// SPDX-License-Identifier: MIT
#pragma once

#include "chartframe.h"

class QPainter;

// One layer of the chart: draws its part of a drawing from the frame, over the layers before
// it in ChartLayers. It sets its own pens; a clip of its own goes between save() and restore().
// A new kind of mark on the chart is a new layer; no other layer needs to know of it.
class ChartLayer {
public:
    virtual ~ChartLayer() = default;
    virtual void draw(QPainter &p, const ChartFrame &frame) = 0;
};
