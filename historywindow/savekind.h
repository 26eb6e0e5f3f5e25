// SPDX-License-Identifier: MIT
#pragma once

// The kind of file "Daten speichern…" writes, CSV or an Excel workbook: chosen by the name's
// ending (".csv", ".xlsx", in any case) or else by the dialog's filter, whose ending a name
// without any then gets.

#include <QString>

enum class SaveKind { Csv, Workbook };

struct SaveChoice {
    QString path;
    SaveKind kind = SaveKind::Csv;
};

// The dialog's filters: CSV, the workbook, all files.
extern const QString kCsvFilter;
extern const QString kWorkbookFilter;
QString saveFilters();
// The action that saves a recording that has ended as a workbook.
extern const QString kSaveWorkbook;

// `path` as the dialog gave it, with the filter chosen there.
SaveChoice saveChoice(const QString &path, const QString &filter);
// `path` with the kind's ending when it has none.
QString withEnding(const QString &path, SaveKind kind);

// Whether a save into `path` would take the place of the file at `source` (a recording saved
// as a workbook under its own name): refused with `kReplacesSource`.
bool replacesSource(const QString &path, const QString &source);
extern const QString kReplacesSource;
