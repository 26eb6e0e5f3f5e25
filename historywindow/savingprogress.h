// SPDX-License-Identifier: MIT
#pragma once

// A save's progress in a dialog over a window, modal to it, shown after half a second, with
// "Abbrechen": each step (a recording read, then the save) runs in an event loop of its own,
// so the panel ticks on meanwhile and the window thread waits for no disk.

#include <QProgressDialog>
#include <QString>

class HistorySaving;
class RecordingReading;

class SavingProgress {
public:
    SavingProgress(QWidget *over, const QString &title);

    // Reads `reading` to its end, the bar up to `share` of its length (0 to 1). False when
    // cancelled.
    bool read(RecordingReading &reading, double share);
    // Saves through `saving`, the bar from where it stands to its end, under `label`. False
    // when the save failed (with `error`) or was cancelled (with `error` empty).
    bool save(HistorySaving &saving, QString *error,
              const QString &label = QStringLiteral("Die Daten werden gespeichert…"));

private:
    QProgressDialog m_dialog;
    int m_from = 0; // where the bar stood when the step began, of its 1000
};
