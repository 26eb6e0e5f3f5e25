// SPDX-License-Identifier: MIT
#pragma once

// Where the running recording's badge stood, once the recording has ended: its file, and
// "Als Arbeitsmappe speichern…" for it. Hidden while a recording runs, and before the first.

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

class EndedRecording : public QWidget {
    Q_OBJECT
public:
    explicit EndedRecording(QWidget *parent = nullptr);

    // The recording into `path` has ended; an empty path: none has, or one runs (hidden).
    void showEnded(const QString &path);
    QString path() const { return m_path; }
    QString text() const;

signals:
    // "Als Arbeitsmappe speichern…" for the recording that ended into `path`.
    void workbookWanted(const QString &path);

private:
    QLabel *m_text = nullptr;
    QPushButton *m_workbook = nullptr;
    QString m_path;
};
