// SPDX-License-Identifier: MIT
#include "chartaccessible.h"

#include "historychartwidget.h"

// Gives assistive technology the chart's own description and leaves other texts to Qt's widget
// interface.
ChartAccessible::ChartAccessible(HistoryChartWidget *chart)
    : QAccessibleWidget(chart, QAccessible::Chart) {}

QString ChartAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Description)
        return static_cast<HistoryChartWidget *>(widget())->description();
    return QAccessibleWidget::text(t);
}

void ChartAccessible::install() {
    // The static's initialiser runs once, however often this is called, so the factory is
    // registered a single time.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &, QObject *object) -> QAccessibleInterface * {
            if (auto *chart = qobject_cast<HistoryChartWidget *>(object))
                return new ChartAccessible(chart);
            // Null lets Qt go on to its other factories for this object.
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}
