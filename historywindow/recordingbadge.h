// SPDX-License-Identifier: MIT
#pragma once

// The running recording as the history window shows it: a red mark, the file's name and
// folder, and the rows on the disk so far; and in the window's title, so that it shows from
// across a room of PCs which one records, and into which file.

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;

class RecordingBadge : public QWidget {
    Q_OBJECT
public:
    explicit RecordingBadge(QWidget *parent = nullptr);

    // A recording into `path` runs with `rows` written, or its file waits for the disk to open;
    // an empty path: none runs (hidden).
    void showRecording(const QString &path, std::int64_t rows, bool waitsForDisk = false);
    QString text() const;

    // The history window's title while a recording into `path` runs (none: empty `path`).
    static QString windowTitle(const QString &path);

private:
    QLabel *m_mark = nullptr;
    QLabel *m_text = nullptr;
};
