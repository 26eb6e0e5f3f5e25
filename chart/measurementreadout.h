// SPDX-License-Identifier: MIT
#pragma once

#include "chartview.h"

#include <QLabel>

class HistoryChartWidget;

// What the chart's cursors read and the time constant last measured, as a table under the
// chart; hidden while there is neither. The keyboard reaches it (Tab), and a screen reader
// hears it row by row.
class MeasurementReadout : public QLabel {
    Q_OBJECT
public:
    explicit MeasurementReadout(HistoryChartWidget *chart, QWidget *parent = nullptr);

    // Its text in words, as a screen reader hears it; empty while hidden.
    QString plainText() const { return m_plain; }

private:
    void refresh();

    HistoryChartWidget *m_chart = nullptr;
    QString m_plain;
    ShownSeries m_shown = kAllSeries; // the columns' series
};
