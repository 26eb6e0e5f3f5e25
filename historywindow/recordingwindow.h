// SPDX-License-Identifier: MIT
#pragma once

// A recording opened again: its file read into a history of its own, shown read-only in a
// history window of its own, with the lanes, hover values, zoom and picture of the live one,
// and "Als Arbeitsmappe speichern…" beside "Daten speichern…".

#include "historywindow.h"
#include "recordingreader.h"

#include <QString>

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

private:
    void askAndSaveWorkbook();

    QString m_path;
};
