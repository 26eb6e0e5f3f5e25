// SPDX-License-Identifier: MIT
#pragma once

#include "historystore.h"
#include "savekind.h"
#include "workbookformat.h"

#include <QWidget>

#include <functional>
#include <optional>

class ChartViews;
class HistoryChartWidget;
class QBoxLayout;
class QComboBox;
class QPushButton;
class QScrollBar;

// The "Verlauf" window: the strip chart and its characteristic curve, a scroll bar back through
// the session, the span, a pause, and saving the view as PNG or the session as CSV or as an
// Excel workbook. Its keys move the chart, whichever of its controls has the focus.
class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(const HistoryStore &store, QWidget *parent = nullptr);

    // Writes the whole session on a thread of its own, as CSV or as a workbook, showing its
    // progress (a dialog that can cancel it) while the panel ticks on; returns when it is done.
    // False on failure (with `error`) or when cancelled (with `error` empty).
    bool saveData(const QString &path, QString *error = nullptr, SaveKind kind = SaveKind::Csv);
    // The view's picture (ChartPicture) as PNG, drawn here and written the same way.
    bool saveImage(const QString &path, QString *error = nullptr);
    // A saved file's seconds counted from `originMs` on the session's clock, not from its
    // first tick (a recording's window: as its file counts them).
    void setSecondsOrigin(std::int64_t originMs) { m_secondsOrigin = originMs; }
    // What a workbook's facts sheet says of the session (none: "nicht bekannt").
    void setWorkbookFacts(std::function<WorkbookFacts()> facts);
    // Tells the file a recording writes, which "Daten speichern…" leaves alone.
    void setRecordingFileCheck(std::function<bool(const QString &)> isRecordingFile);
    HistoryChartWidget *chart() const { return m_chart; }
    // Room for what others add: a line above the chart, a control in a row beneath the buttons.
    void addBanner(QWidget *banner);
    void addTool(QWidget *tool);
    // A control right after `anchor` in the row of buttons.
    void addToolAfter(QWidget *anchor, QWidget *tool);

protected:
    void showEvent(QShowEvent *event) override;
    // Saves as chosen; a failure is said in a message over the window, titled `title`.
    void saveAndSay(const SaveChoice &choice, const QString &title);

private:
    // True (with `error`) for the file a recording writes into.
    bool refusesRecordingFile(const QString &path, QString *error) const;
    void updateScrollBar();
    void updateSpanBox();
    void fitIntoScreen();
    void askAndSaveImage();
    void askAndSaveData();
    // What moves and what does not: "Anhalten" only where ticks come in, "Zurück zu jetzt"
    // where a live view was scrolled back.
    void addBackToNow();
    void updateLiveControls();

    const HistoryStore &m_store;
    HistoryChartWidget *m_chart = nullptr;
    ChartViews *m_views = nullptr; // the chart and its characteristic curve
    QScrollBar *m_scroll = nullptr;
    QComboBox *m_span = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_saveImage = nullptr;
    QPushButton *m_saveData = nullptr;
    QPushButton *m_backToNow = nullptr;
    bool m_fitted = false;
    std::function<bool(const QString &)> m_isRecordingFile;
    std::function<WorkbookFacts()> m_workbookFacts;
    std::optional<std::int64_t> m_secondsOrigin;
    QBoxLayout *m_layout = nullptr;
    QBoxLayout *m_buttons = nullptr;
    QBoxLayout *m_tools = nullptr; // what others add, once they do
};
