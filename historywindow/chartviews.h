// SPDX-License-Identifier: MIT
#pragma once

// The history window's views of the same span: the strip chart ("Verlauf") and the
// characteristic curve ("Kennlinie"), as tabs; beside them the switch "Große Darstellung",
// remembered for the next run.

#include "chartpicture.h"

#include <QTabWidget>

class CharacteristicWidget;
class HistoryChartWidget;
class QCheckBox;

class ChartViews : public QTabWidget {
    Q_OBJECT
public:
    explicit ChartViews(HistoryChartWidget *chart, QWidget *parent = nullptr);

    // The picture of the view shown, and the start of its file's name.
    ChartPicture picture() const;
    QString pictureName() const;
    void setLargeDisplay(bool large);

private:
    HistoryChartWidget *m_chart = nullptr;
    CharacteristicWidget *m_characteristic = nullptr;
    QCheckBox *m_large = nullptr;
};
