// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// The stretches in which the board gave no answer, shaded over all three lanes so a silent
// board never looks like time not reached yet; or their "keine Antwort" labels, a layer of
// their own over the lanes' frames.
class GapBandLayer : public ChartLayer {
public:
    enum class Pass { Bands, Labels };
    explicit GapBandLayer(Pass pass) : m_pass(pass) {}
    void draw(QPainter &p, const ChartFrame &frame) override;

private:
    Pass m_pass = Pass::Bands;
};
