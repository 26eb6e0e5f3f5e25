// SPDX-License-Identifier: MIT
#pragma once

#include "chartcursors.h"
#include "historystore.h"

#include <QList>
#include <QStringList>

#include <array>

// What the cursors read, free of widgets: a table with a column for the time and one for each
// series shown, a row for each cursor set and, with both, a row of their differences (Δt, ΔU of
// ADC2 and of ADC3 as shown, naming the sensitivities where they differ, Δf, ΔPWM).
struct CursorReadout {
    // The first row names the columns; each other row begins with its own name.
    QList<QStringList> rows;

    bool empty() const { return rows.size() < 2; }
    // Each row in words, one a line, for a screen reader: "Cursor 1: Zeit 10:31:16, ADC2 ...".
    QString plainText() const;
};

// The readout has a column for each series in `shown`.
CursorReadout cursorReadout(const HistoryStore &store, const ChartCursors &cursors,
                            const ShownSeries &shown = kAllSeries);
