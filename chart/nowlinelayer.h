// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// "jetzt": a dashed line at the newest tick, beyond which the axis is not reached yet; none
// while paused or on a history that grows no more.
class NowLineLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
