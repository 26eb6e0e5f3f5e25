// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

#include <vector>

class QBrush;
class QString;
struct GapBand;

// The stretches in which the board gave no answer, shaded over all three lanes so a silent
// board never looks like time not reached yet, and those in which no tick was taken, hatched,
// for the board was not asked; or their "keine Antwort" and "keine Messung" labels, a layer of
// their own over the lanes' frames.
class GapBandLayer : public ChartLayer {
public:
    enum class Pass { Bands, Labels };
    explicit GapBandLayer(Pass pass) : m_pass(pass) {}
    void draw(QPainter &p, const ChartFrame &frame) override;

private:
    void drawBands(QPainter &p, const ChartFrame &frame, const std::vector<GapBand> &bands,
                   const QBrush &fill, const QString &label) const;

    Pass m_pass = Pass::Bands;
};
