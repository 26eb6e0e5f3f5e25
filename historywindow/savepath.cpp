// SPDX-License-Identifier: MIT
#include "savepath.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

// Joins the documents folder, or home if that does not exist, with a local-time stamp whose
// year-first, zero-padded fields make names with one prefix sort by time.
QString suggestedSavePath(const QString &prefix, const QString &suffix) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder =
        !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
    return QDir(folder).filePath(
        prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
        suffix);
}
