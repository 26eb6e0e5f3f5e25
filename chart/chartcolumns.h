// SPDX-License-Identifier: MIT
#pragma once

// The visible part of the history gathered into pixel columns, free of any widget: for each
// series its lines, broken where a reading did not arrive, with at most two points a column
// (its lowest and highest value, in the order they came, so peaks stay); the stretches without
// an answer and those in which no tick was taken, the lines broken there too; the sensitivity
// changes. Where a column holds many ticks it reads the store's summary blocks instead of the
// ticks, so a paint costs what its pixels cost, not the session's length.

#include "chartscale.h"
#include "historystore.h"

#include <array>
#include <cstddef>
#include <limits>
#include <vector>

// A stretch in which the board gave no answer at all, or in which it was not asked, in pixels.
struct GapBand {
    double fromX = 0, toX = 0;
};

struct SensitivityMark {
    double x = 0;
    int sensitivity = 1; // from this tick on
    int from = 1;        // before it
};

class ChartColumns {
public:
    // The ticks over `scale`'s time and the one just outside each edge, so lines reach it; of
    // the store's first `limit` ticks only (a paused chart leaves out those that came since).
    ChartColumns(const HistoryStore &store, const ChartScale &scale,
                 std::size_t limit = std::numeric_limits<std::size_t>::max());

    // A series' values over the visible ticks (not those outside the edges).
    Extent extent(Series s) const { return m_extents[std::size_t(s)]; }
    // A series' lines, their heights by `values` (its lane's scale). The PWM's are steps.
    std::vector<Polyline> lines(Series s, const ChartScale &values) const;
    const std::vector<GapBand> &gaps() const { return m_gaps; }
    // Where ticks were missed: from the tick before to the one after, a pixel's such stretches
    // in one; also those inside a summary block, which break no line (they lie inside its
    // column).
    const std::vector<GapBand> &missed() const { return m_missed; }
    // Every visible tick whose sensitivity differs from the one before; one a pixel column
    // where several fall into it.
    const std::vector<SensitivityMark> &marks() const { return m_marks; }
    // A series' values in the pixel column of the newest visible tick; empty where that tick
    // lacks it.
    Extent lastColumn(Series s) const { return m_lastColumn[std::size_t(s)]; }
    // Ticks and summary blocks read.
    std::size_t itemsRead() const { return m_items; }

private:
    struct Point {
        double x;
        float value;
    };
    using Line = std::vector<Point>;
    // One series' column being gathered.
    struct Column {
        long index = std::numeric_limits<long>::min();
        Extent extent;
        bool lowFirst = true;
        double firstX = 0, lastX = 0;
    };

    void addItem(const TickSummary &s, double firstX, double lastX);
    void addMissed(double fromX, double toX);
    void flush(std::size_t series);
    void endLine(std::size_t series);
    void push(std::size_t series, Point p);

    std::array<std::vector<Line>, kSeriesCount> m_lines;
    std::array<Line, kSeriesCount> m_open;
    std::array<Column, kSeriesCount> m_columns;
    std::array<Extent, kSeriesCount> m_extents;
    std::array<Extent, kSeriesCount> m_lastColumn;
    std::vector<GapBand> m_gaps;
    bool m_inGap = false;
    std::vector<GapBand> m_missed;
    std::vector<SensitivityMark> m_marks;
    std::size_t m_items = 0;
};
