// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

class HistoryChartWidget;

// What a screen reader hears of the chart: its name, and as its description the newest values,
// the span in view and the statistics over it, put together when asked (so a tick costs
// nothing for it).
class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(HistoryChartWidget *chart);
    QString text(QAccessible::Text t) const override;

    // Makes Qt's accessibility use this for every chart; once is enough.
    static void install();
};
