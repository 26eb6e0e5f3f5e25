// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"

#include <QWidget>

class HistoryChartWidget;
class QBoxLayout;
class QComboBox;
class QPushButton;
class QScrollBar;

// The "Verlauf" window: the strip chart, a scroll bar back through the session, the span, and
// saving the chart as PNG or the session as CSV.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(const HistoryStore &store, QWidget *parent = nullptr);

    // Writes the chart as it stands / the whole session; false (with `error`) on failure.
    bool saveImage(const QString &path, QString *error = nullptr);
    bool saveData(const QString &path, QString *error = nullptr);
    HistoryChartWidget *chart() const { return m_chart; }
    // Room for what others add: a line above the chart, a control at the end of the buttons.
    void addBanner(QWidget *banner);
    void addTool(QWidget *tool);

private:
    void updateScrollBar();
    void askAndSaveImage();
    void askAndSaveData();

    const HistoryStore &m_store;
    HistoryChartWidget *m_chart = nullptr;
    QScrollBar *m_scroll = nullptr;
    QComboBox *m_span = nullptr;
    QPushButton *m_saveImage = nullptr;
    QPushButton *m_saveData = nullptr;
    QBoxLayout *m_layout = nullptr;
    QBoxLayout *m_buttons = nullptr;
};
