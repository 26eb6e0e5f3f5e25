// SPDX-License-Identifier: MIT
#include "readablefile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace readablefile {
namespace {

// FormatMessageW allocates the buffer itself, so LocalFree must release it after the copy.
// trimmed() drops the line break that system messages end with. When there is no text for the
// code, n is 0 and the number stands in: error 5 would read "Fehler 5".
QString systemText(DWORD error) {
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString result = n ? QString::fromWCharArray(text, int(n)).trimmed()
                       : QStringLiteral("Fehler %1").arg(error);
    LocalFree(text);
    return result;
}

} // namespace

bool openRegular(QFile &file, const QString &path, qint64 *size, QString *reason, bool *notAFile) {
    *notAFile = false;
    const auto *name = reinterpret_cast<const wchar_t *>(path.utf16());
    const DWORD attributes = GetFileAttributesW(name);
    // Folders are sorted out by name, since CreateFileW without backup semantics refuses them with
    // a mere access error. Attributes that can't be read are no verdict: CreateFileW then supplies
    // the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *notAFile = true;
        *reason = notAFileText(Kind::Folder);
        return false;
    }
    // Shared with a writer: the file may be a recording that a second panel still writes.
    const HANDLE h =
        CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *reason = systemText(GetLastError());
        return false;
    }
    LARGE_INTEGER bytes{};
    // Judged on the open handle, so type and size belong to the file that will be read.
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &bytes)) {
        *notAFile = true;
        *reason = notAFileText(GetFileType(h) == FILE_TYPE_PIPE ? Kind::Fifo : Kind::Device);
        CloseHandle(h);
        return false;
    }
    // From here fd owns the handle: closing fd closes h too, so later paths must not call
    // CloseHandle as well. Binary mode keeps CR LF and the byte count unchanged.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        *reason = systemText(GetLastError());
        CloseHandle(h);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *reason = file.errorString();
        _close(fd);
        return false;
    }
    *size = bytes.QuadPart;
    return true;
}

} // namespace readablefile
