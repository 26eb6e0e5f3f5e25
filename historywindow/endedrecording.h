// SPDX-License-Identifier: MIT
#pragma once

// Where the running recording's badge stood, once the recording has ended: its file and the rows
// it holds, "Ordner öffnen" for its folder and "Als Arbeitsmappe speichern…" for it. Hidden
// while a recording runs, and before the first.

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;

class EndedRecording : public QWidget {
    Q_OBJECT
public:
    explicit EndedRecording(QWidget *parent = nullptr);

    // The recording into `path` has ended with `rows` on the disk (more may follow as its
    // writer empties its queue); an empty path: none has, or one runs (hidden).
    void showEnded(const QString &path, std::int64_t rows = 0);
    QString path() const { return m_path; }
    QString text() const;

signals:
    // "Als Arbeitsmappe speichern…" for the recording that ended into `path`.
    void workbookWanted(const QString &path);

private:
    // The desktop's file manager in the file's folder.
    void openFolder();

    QLabel *m_text = nullptr;
    QPushButton *m_folder = nullptr;
    QPushButton *m_workbook = nullptr;
    QString m_path;
};
