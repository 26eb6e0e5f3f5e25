// SPDX-License-Identifier: MIT
#pragma once

// A recording opened again: its file read into a history of its own, shown read-only in a
// history window of its own, with the lanes, hover values, zoom and picture of the live one,
// and "Als Arbeitsmappe speichern…" beside "Daten speichern…".

#include "historywindow.h"
#include "recordingreader.h"

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;

// Holds the file's history; a base of the window so that it is there before the window's
// chart and gone only after it.
struct RecordingWindowData {
    explicit RecordingWindowData(RecordingFile read) : file(std::move(read)) {}
    RecordingFile file;
};

class RecordingWindow : private RecordingWindowData, public HistoryWindow {
public:
    // `read` is the file at `path`, read without error.
    RecordingWindow(const QString &path, RecordingFile read);

    QString path() const { return m_path; }
    const HistoryStore &store() const { return file.store; }
    bool cutShort() const { return file.cutShort; }
    // The heading's background above the chart, on a light or a dark palette.
    static QColor headingColour(bool dark);

    // Lays the recording at `path`, read without error, over this one: its lines in the chart's
    // second colours, its start on this one's start, its name in the legend and in a line above
    // the chart. Replaces one laid before.
    void compareWith(const QString &path, RecordingFile read);
    QString comparedPath() const { return m_comparedPath; }
    // "An Cursorn ausrichten": the second recording moved so that what is drawn at cursor 2
    // (its moment of the experiment) lies at cursor 1 (the first's); with both cursors set.
    void alignAtCursors();

private:
    void askAndSaveWorkbook();
    void updateComparison();

    QString m_path;
    QString m_comparedPath;
    QLabel *m_comparedAbout = nullptr;
    QPushButton *m_align = nullptr;
    std::int64_t m_startShiftMs = 0; // the second's start on the first's
    QString m_comparedWhen;          // the second's first row, for the line above the chart
    std::size_t m_comparedRows = 0;
};
