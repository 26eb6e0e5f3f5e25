// SPDX-License-Identifier: MIT
#pragma once

#include "chartcursors.h"
#include "chartlayer.h"

// The measuring cursors: a line across the lanes at each one's tick, its number at the top, a
// dot on each line where it crosses; the selected one drawn wider.
class CursorLayer : public ChartLayer {
public:
    explicit CursorLayer(const ChartCursors &cursors) : m_cursors(cursors) {}
    void draw(QPainter &p, const ChartFrame &frame) override;

private:
    const ChartCursors &m_cursors;
};
