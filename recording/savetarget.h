// SPDX-License-Identifier: MIT
#pragma once

// A file saved whole or not at all, for "Daten speichern…": written under a temporary name in
// its folder, through to the disk, and only then renamed over its name, so that a file there
// before stays whole whenever the new one is not. A name that is no regular file (a FIFO, a
// device, a folder) is refused, seen without opening it. One backend file per system beside
// this; used on one thread (the save's worker), where every step may wait for the disk.

#include <QByteArray>
#include <QString>

#include <cstdint>

class SaveTarget {
public:
    explicit SaveTarget(const QString &path);
    ~SaveTarget(); // not replaced: the temporary file goes
    SaveTarget(const SaveTarget &) = delete;
    SaveTarget &operator=(const SaveTarget &) = delete;

    // Checks what the name is and creates the temporary file.
    bool open();
    // Every byte, or false.
    bool write(const QByteArray &bytes);
    // Through to the disk and closed: the new file is whole.
    bool finishWriting();
    // Renamed over the name: from here on the save has happened.
    bool replace();
    // Drops the temporary file; the name is left as it was.
    void discard();

    // Why a step failed, in German (the recording's words for a full disk and the like).
    QString error() const { return m_error; }
    QString temporaryPath() const { return m_temporary; }

    // What a name can be besides a regular file; the German words refusing it.
    enum class Kind { Fifo, Device, Folder, Other };
    static QString refusal(Kind kind);

private:
    bool fail(const QString &reason);

    QString m_path;
    QString m_final; // m_path, or the file a symbolic link there leads to
    QString m_temporary;
    QString m_error;
    std::intptr_t m_handle = -1;
};
