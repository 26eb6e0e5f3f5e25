// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"

// The notes ("Heizung an"): a line across the lanes at each note in view, in a colour of its
// own, and its text in a small box at the top of the first lane, in up to three rows where notes
// come close; a text too long for a third of the plot is cut with "…".
class NoteLayer : public ChartLayer {
public:
    void draw(QPainter &p, const ChartFrame &frame) override;

    static constexpr int kRows = 3;
};
