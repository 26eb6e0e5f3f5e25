// SPDX-License-Identifier: MIT
#include "endedrecording.h"

#include "savekind.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

EndedRecording::EndedRecording(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("endedRecording"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("endedRecordingText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folder = new QPushButton(QStringLiteral("&Ordner öffnen"), this); // Alt+O
    m_folder->setObjectName(QStringLiteral("openRecordingFolder"));
    connect(m_folder, &QPushButton::clicked, this, &EndedRecording::openFolder);
    m_workbook = new QPushButton(kSaveWorkbook, this);
    m_workbook->setObjectName(QStringLiteral("endedRecordingWorkbook"));
    connect(m_workbook, &QPushButton::clicked, this, [this] { emit workbookWanted(m_path); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_folder);
    layout->addWidget(m_workbook);
    hide();
}

void EndedRecording::showEnded(const QString &path, std::int64_t rows) {
    m_path = path;
    if (path.isEmpty()) {
        hide();
        return;
    }
    const QFileInfo file(path);
    // One arg() for all: a '%' in the file's name stays as it is.
    m_text->setText(QStringLiteral("Aufzeichnung beendet: %1, %2 %3, in %4")
                        .arg(file.fileName(), QString::number(rows),
                             rows == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen"),
                             QDir::toNativeSeparators(file.absolutePath())));
    m_folder->setToolTip(QDir::toNativeSeparators(file.absolutePath()));
    m_text->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    setAccessibleName(m_text->text());
    show();
}

QString EndedRecording::text() const {
    return isHidden() ? QString() : m_text->text();
}

void EndedRecording::openFolder() {
    // As a double-click on the folder opens it.
    if (!m_path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_path).absolutePath()));
}
