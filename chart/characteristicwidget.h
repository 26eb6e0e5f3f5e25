// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class HistoryChartWidget;

// "Kennlinie": the characteristic curve of the span the chart shows, in the chart's font and
// line width (its large display too), drawn again whenever the chart's view changes.
class CharacteristicWidget : public QWidget {
    Q_OBJECT
public:
    explicit CharacteristicWidget(HistoryChartWidget *chart, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HistoryChartWidget *m_chart = nullptr;
};
