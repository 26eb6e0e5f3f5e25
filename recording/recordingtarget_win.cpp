// SPDX-License-Identifier: MIT
#include "recordingtarget.h"

#include "wintext.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace recordingtarget {
namespace {

// Does the recording's file operations through the Win32 API and sorts error codes into the kinds
// that openFailureText() and writeFailureText() put into words. An opened file starts as a Win32
// handle, is emptied, then passes into a C descriptor and from there into the QFile; a failure on
// the way closes it at the stage it has reached. Volume serial number and file index together
// identify a file, read from the open handle or from one opened briefly by name.
QString systemText(DWORD error) {
    return QString::fromStdString(wintext::systemMessage(error, "Fehler"));
}

} // namespace

QString systemErrorText(unsigned long systemError) {
    return systemText(DWORD(systemError));
}

QString openReason(unsigned long error) {
    switch (error) {
    // What CreateFileW reports when another handle's share mode rules out writing, so it is told
    // as a second recording.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return openFailureText(OpenFailure::Busy, QString());
    case ERROR_ACCESS_DENIED:
        return openFailureText(OpenFailure::Permission, systemText(error));
    case ERROR_WRITE_PROTECT:
        return openFailureText(OpenFailure::ReadOnly, systemText(error));
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return openFailureText(OpenFailure::Full, systemText(error));
    default:
        break;
    }
    return openFailureText(OpenFailure::Other, systemText(error));
}

QString writeReason(unsigned long error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return writeFailureText(WriteFailure::Full, systemText(error));
    case ERROR_ACCESS_DENIED:
        return writeFailureText(WriteFailure::Permission, systemText(error));
    default:
        break;
    }
    return writeFailureText(WriteFailure::Other, systemText(error));
}

namespace {

// The index comes in two 32-bit halves; the high one is widened before the shift, or its bits
// would be lost: high 1 and low 2 give 4294967298.
bool identityOfHandle(HANDLE h, Identity *identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return false;
    *identity = {info.dwVolumeSerialNumber,
                 (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool identityOfPath(const QString &path, Identity *identity) {
    // Access 0 asks for attributes only and every kind of sharing is allowed, so this open gets
    // along with the recording's own write handle. The backup flag lets a directory be opened too.
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool known = identityOfHandle(h, identity);
    CloseHandle(h);
    return known;
}

} // namespace

bool openExclusive(QFile &file, const QString &path, QString *reason) {
    // Shared for reading only: a second writer is refused by the system itself. Not
    // CREATE_ALWAYS: the file is emptied only once it is ours.
    const HANDLE h =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_WRITE, FILE_SHARE_READ,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *reason = openReason(GetLastError());
        return false;
    }
    // The file pointer of a fresh handle is at 0, so SetEndOfFile cuts the file to nothing. Pipes
    // and devices have no length to cut.
    if (GetFileType(h) == FILE_TYPE_DISK && !SetEndOfFile(h)) {
        // Fetched before CloseHandle, which may set another error.
        const DWORD why = GetLastError();
        CloseHandle(h);
        *reason = openFailureText(OpenFailure::Emptying, systemText(why));
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        *reason = openReason(ERROR_INVALID_HANDLE);
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        // The descriptor has owned the handle since _open_osfhandle: closing it closes both, and a
        // CloseHandle here would be a second close.
        _close(fd);
        *reason = openFailureText(OpenFailure::Other, file.errorString());
        return false;
    }
    return true;
}

bool identityOf(const QFile &file, Identity *identity) {
    return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())), identity);
}

Name check(const QString &path, const Identity &identity) {
    Identity now;
    if (!identityOfPath(path, &now))
        return Name::Missing;
    return now.device == identity.device && now.inode == identity.inode ? Name::Same
                                                                        : Name::Replaced;
}

bool isFile(const QString &path, const Identity &identity) {
    Identity now;
    return identityOfPath(path, &now) && now.device == identity.device &&
           now.inode == identity.inode;
}

bool sync(QFile &, QString *) {
    // Windows writes through to removable drives by default (its "quick removal" policy).
    return true;
}

} // namespace recordingtarget
