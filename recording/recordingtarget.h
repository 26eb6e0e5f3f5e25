// SPDX-License-Identifier: MIT
#pragma once

// The system's side of a recording's file: an open that no second writer shares, telling
// whether its name still leads to it, and the write through to the disk; and the words for
// what fails, which every file of the history uses. One backend file per system beside this
// header.

#include <QFile>
#include <QString>

#include <cstdint>

namespace recordingtarget {

// What the file is on its disk, to compare a name with.
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Opens `path` for writing, held against every other recording (an advisory lock on Linux,
// the share mode on Windows) and only then emptied, so a refused second writer leaves the file
// as it was. False with `reason` in German when that fails.
bool openExclusive(QFile &file, const QString &path, QString *reason);

// The open file's identity; false when the system cannot tell it.
bool identityOf(const QFile &file, Identity *identity);

// What `path` names now, next to the identity the recording opened.
enum class Name { Same, Missing, Replaced, Link };
Name check(const QString &path, const Identity &identity);

// Is `path` the file with `identity`? False when it does not exist.
bool isFile(const QString &path, const Identity &identity);

// Through to the disk, not only into the system's cache. False with `reason` in German.
bool sync(QFile &file, QString *reason);

// Why a file could not be opened or emptied, in German with the system's own text: the same
// words on each system.
enum class OpenFailure { Permission, ReadOnly, Full, Busy, Emptying, Other };
QString openFailureText(OpenFailure failure, const QString &systemText);

// Why a file could not be written, or not through to the disk, in the same way.
enum class WriteFailure { Full, Permission, Sync, Other };
QString writeFailureText(WriteFailure failure, const QString &systemText);

// The system's error (errno; GetLastError() on Windows): its own text, and as the reason an
// open or a write failed, in those words.
QString systemErrorText(unsigned long systemError);
QString openReason(unsigned long systemError);
QString writeReason(unsigned long systemError);

} // namespace recordingtarget
