// SPDX-License-Identifier: MIT
#include "endedrecording.h"

#include "savekind.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

// A line of text and a button, hidden until showEnded gets a path. The button only emits
// workbookWanted; whoever connects to it does the saving.
EndedRecording::EndedRecording(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("endedRecording"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("endedRecordingText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_workbook = new QPushButton(kSaveWorkbook, this);
    m_workbook->setObjectName(QStringLiteral("endedRecordingWorkbook"));
    // Reads m_path at the click, so the signal names the recording shown last, not one from
    // construction time.
    connect(m_workbook, &QPushButton::clicked, this, [this] { emit workbookWanted(m_path); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_workbook);
    hide();
}

void EndedRecording::showEnded(const QString &path) {
    // Kept even when empty, so path() is cleared along with the display.
    m_path = path;
    if (path.isEmpty()) {
        hide();
        return;
    }
    const QFileInfo file(path);
    m_text->setText(QStringLiteral("Aufzeichnung beendet: %1, in %2")
                        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath())));
    m_text->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    setAccessibleName(m_text->text());
    show();
}

QString EndedRecording::text() const {
    // isHidden asks about this widget's own state: the text is there even while the window around
    // it is not shown.
    return isHidden() ? QString() : m_text->text();
}
