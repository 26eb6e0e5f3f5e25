// SPDX-License-Identifier: MIT
#pragma once

// A file opened to be read, and only a file: a FIFO's open waits for a writer, a device's open
// acts on the device, and neither ends, so what is not a regular file is refused before it is
// opened and checked again once it is, neither look waiting on it. One backend file per system
// beside this header.

#include <QFile>
#include <QString>

namespace readablefile {

// Opens `path` for reading when it is a regular file; `size` is its size then, all of it that
// is to be read (a file still being written grows meanwhile). False with `reason`: in German
// what it is instead (then `notAFile`), or the system's own text.
bool openRegular(QFile &file, const QString &path, qint64 *size, QString *reason, bool *notAFile);

// What the refusal says of a name that is no regular file.
enum class Kind { Folder, Fifo, Device, Socket, Other };
QString notAFileText(Kind kind);

} // namespace readablefile
