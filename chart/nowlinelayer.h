// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// "jetzt": a dashed line at the newest tick, beyond which the axis is not reached yet; none
// while paused, on a history that grows no more, or in a picture (printed, it is no longer now).
class NowLineLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
