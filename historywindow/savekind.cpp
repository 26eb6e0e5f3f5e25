// SPDX-License-Identifier: MIT
#include "savekind.h"

#include <QFileInfo>

// Settles the name and format of a save: saveChoice() goes by the name's ending first, then by the
// filter, and withEnding() completes a bare name. The filter constants are both offered and
// compared, so the two uses must stay the same string.
const QString kCsvFilter = QStringLiteral("CSV-Dateien (*.csv)");
const QString kWorkbookFilter = QStringLiteral("Excel-Arbeitsmappe (*.xlsx)");
const QString kSaveWorkbook = QStringLiteral("Als Arbeitsmappe speichern…");
const QString kReplacesSource = QStringLiteral("Die Arbeitsmappe käme an die Stelle der "
                                               "Aufzeichnung; bitte einen anderen Namen wählen.");

QString saveFilters() {
    return kCsvFilter + QStringLiteral(";;") + kWorkbookFilter +
           QStringLiteral(";;Alle Dateien (*)");
}

SaveChoice saveChoice(const QString &path, const QString &filter) {
    const QString ending = QFileInfo(path).suffix();
    if (ending.compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0)
        return {path, SaveKind::Workbook};
    if (ending.compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0)
        return {path, SaveKind::Csv};
    // Another ending is kept while the filter decides the kind: "data.txt" under the workbook
    // filter gives Workbook with the path unchanged.
    if (filter == kWorkbookFilter)
        return {withEnding(path, SaveKind::Workbook), SaveKind::Workbook};
    if (filter == kCsvFilter)
        return {withEnding(path, SaveKind::Csv), SaveKind::Csv};
    return {path, SaveKind::Csv};
}

QString withEnding(const QString &path, SaveKind kind) {
    // A trailing dot also gives an empty suffix; without the second test "data." would become
    // "data..csv".
    if (!QFileInfo(path).suffix().isEmpty() || path.endsWith(QLatin1Char('.')))
        return path;
    return path + (kind == SaveKind::Workbook ? QStringLiteral(".xlsx") : QStringLiteral(".csv"));
}

bool replacesSource(const QString &path, const QString &source) {
    // A name not there yet is no file there; one that is may be the same under another name.
    const QFileInfo target(path);
    // Canonical paths of missing files are empty and would compare equal, hence exists() first.
    return target.exists() && target.canonicalFilePath() == QFileInfo(source).canonicalFilePath();
}
