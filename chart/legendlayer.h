// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// The legend over the lanes: each series' box (on the screen), a piece of its line in its pen
// and its name in its colour; a hidden series' name greyed, without its line.
class LegendLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;
};
