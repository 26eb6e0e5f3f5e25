// SPDX-License-Identifier: MIT
#pragma once

// "Als Arbeitsmappe speichern…" for a recording that has ended: its file read on a thread of
// its own, then saved as a workbook through the saving's worker, under one progress dialog
// whose "Abbrechen" stops either step; the panel ticks on meanwhile.

#include "workbookformat.h"

#include <QString>

class QWidget;

// False when the file could not be read or the workbook not saved (with `error`, German), or
// when cancelled (with `error` empty).
bool saveRecordingWorkbook(const QString &recording, const QString &workbook,
                           const WorkbookFacts &facts, QWidget *over, QString *error);
