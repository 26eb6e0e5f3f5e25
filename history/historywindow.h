// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"

#include <QWidget>

class HistoryChartWidget;

// A file name for a save dialog: the prefix, the date and time, the suffix, in the user's
// documents folder (the home folder when there is none).
QString suggestedSavePath(const QString &prefix, const QString &suffix);

class QComboBox;
class QPushButton;
class QScrollBar;

// The "Verlauf" window: the strip chart, a scroll bar back through the session, the span, and
// saving the chart as PNG or the session as CSV.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(const HistoryStore &store, QWidget *parent = nullptr);

    // New ticks were stored.
    void ticked();
    // Writes the chart as it stands / the whole session; false (with `error`) on failure.
    bool saveImage(const QString &path, QString *error = nullptr);
    bool saveData(const QString &path, QString *error = nullptr);
    HistoryChartWidget *chart() const { return m_chart; }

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
};
