// SPDX-License-Identifier: MIT
#include "recordingbadge.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

const QColor kRecordingRed(210, 0, 0);

QString rowsText(std::int64_t rows) {
    return QStringLiteral("%1 %2").arg(rows).arg(rows == 1 ? QStringLiteral("Zeile")
                                                           : QStringLiteral("Zeilen"));
}

} // namespace

RecordingBadge::RecordingBadge(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("recordingBadge"));
    m_mark = new QLabel(QStringLiteral("●"), this);
    m_mark->setObjectName(QStringLiteral("recordingMark"));
    QPalette red = m_mark->palette();
    red.setColor(QPalette::WindowText, kRecordingRed);
    m_mark->setPalette(red);
    QFont big = m_mark->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    m_mark->setFont(big);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("recordingText"));
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_openFolder = new QPushButton(QStringLiteral("Ordner öffnen"), this);
    m_openFolder->setObjectName(QStringLiteral("openRecordingFolder"));
    connect(m_openFolder, &QPushButton::clicked, this, &RecordingBadge::openFolder);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mark);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_openFolder);
    hide();
}

void RecordingBadge::showRecording(const QString &path, std::int64_t rows, bool waitsForDisk) {
    if (path.isEmpty()) {
        hide();
        return;
    }
    const QFileInfo file(path);
    const QString written = waitsForDisk ? QStringLiteral("wartet auf den Datenträger…")
                                         : rowsText(rows) + QStringLiteral(" geschrieben");
    m_text->setText(
        QStringLiteral("Aufzeichnung läuft: %1, %2, in %3")
            .arg(file.fileName(), written, QDir::toNativeSeparators(file.absolutePath())));
    m_text->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    m_mark->show();
    m_openFolder->hide();
    m_folder.clear();
    setAccessibleName(m_text->text());
    show();
}

void RecordingBadge::showEnded(const QString &path, std::int64_t rows) {
    const QFileInfo file(path);
    m_text->setText(
        QStringLiteral("Aufzeichnung beendet: %1, %2").arg(file.fileName(), rowsText(rows)));
    m_text->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    m_folder = file.absolutePath();
    m_openFolder->setToolTip(QDir::toNativeSeparators(m_folder));
    m_mark->hide();
    m_openFolder->show();
    setAccessibleName(m_text->text());
    show();
}

QString RecordingBadge::text() const {
    return isHidden() ? QString() : m_text->text();
}

QString RecordingBadge::folder() const {
    return isHidden() ? QString() : m_folder;
}

void RecordingBadge::openFolder() {
    // The desktop's file manager, as a double-click on the folder opens it.
    if (!m_folder.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_folder));
}

QString RecordingBadge::windowTitle(const QString &path) {
    if (path.isEmpty())
        return QStringLiteral("Verlauf");
    return QStringLiteral("Verlauf – ● Aufzeichnung: %1").arg(QFileInfo(path).fileName());
}
