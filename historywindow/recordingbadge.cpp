// SPDX-License-Identifier: MIT
#include "recordingbadge.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Shows a running recording as a text beside a red mark, and builds the matching window title. The
// badge starts hidden, and its visibility is its state: showRecording() fills the text before it
// shows the badge, and an empty path hides it again, after which text() answers with an empty
// string.
const QColor kRecordingRed(210, 0, 0);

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
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_mark);
    layout->addWidget(m_text, 1);
    hide();
}

void RecordingBadge::showRecording(const QString &path, std::int64_t rows, bool waitsForDisk) {
    if (path.isEmpty()) {
        hide();
        return;
    }
    const QFileInfo file(path);
    const QString written =
        waitsForDisk ? QStringLiteral("wartet auf den Datenträger…")
                     : QStringLiteral("%1 %2 geschrieben")
                           .arg(rows)
                           .arg(rows == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen"));
    // All three values go into one arg() call, so a file name such as "a%2.csv" stays as it is and
    // is not filled in as a placeholder.
    m_text->setText(
        QStringLiteral("Aufzeichnung läuft: %1, %2, in %3")
            .arg(file.fileName(), written, QDir::toNativeSeparators(file.absolutePath())));
    m_text->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
    setAccessibleName(m_text->text());
    show();
}

QString RecordingBadge::text() const {
    // isHidden() asks only about the badge's own hide(), so the text is there even while the
    // window around it is not shown.
    return isHidden() ? QString() : m_text->text();
}

QString RecordingBadge::windowTitle(const QString &path) {
    if (path.isEmpty())
        return QStringLiteral("Verlauf");
    return QStringLiteral("Verlauf – ● Aufzeichnung: %1").arg(QFileInfo(path).fileName());
}
