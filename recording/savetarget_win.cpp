// SPDX-License-Identifier: MIT
#include "savetarget.h"

#include "recordingtarget.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <windows.h>

namespace {

// Saves a file through the Win32 API: open() creates a temporary file beside the target, write()
// fills it, finishWriting() flushes and closes it, and replace() renames it over the target, in
// that order. m_handle is -1 while no file is open and m_temporary is empty while there is none to
// delete, so discard() can run at any point, also from the destructor. The pointers handed to
// Windows point into the QString itself, which must outlive the call.
const wchar_t *wide(const QString &path) {
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

HANDLE handleOf(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

// The names Windows keeps for its devices, in any folder and with any extension.
bool namesADevice(const QString &path) {
    if (path.startsWith(QStringLiteral("\\\\.\\")) || path.startsWith(QStringLiteral("//./")))
        return true;
    // Only the part before the first dot counts: "C:/x/nul.tar.gz" gives "nul" and is refused.
    const QString base = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0).trimmed();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"),
                                     QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (devices.contains(base, Qt::CaseInsensitive))
        return true;
    // COM1 to COM9 and LPT1 to LPT9; "COM10" has five characters and passes.
    return base.size() == 4 &&
           (base.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) ||
            base.startsWith(QStringLiteral("LPT"), Qt::CaseInsensitive)) &&
           base[3] >= QLatin1Char('1') && base[3] <= QLatin1Char('9');
}

} // namespace

SaveTarget::SaveTarget(const QString &path) : m_path(path), m_final(path) {}

SaveTarget::~SaveTarget() {
    discard();
}

bool SaveTarget::open() {
    if (namesADevice(m_path))
        return fail(refusal(Kind::Device));
    const DWORD attributes = GetFileAttributesW(wide(m_path));
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test an absent name would
    // pass for a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return fail(refusal(Kind::Folder));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            m_final + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() % 1000000, 6,
                                                10, QLatin1Char('0'));
        // CREATE_NEW fails on a name already taken instead of emptying that file; only then is
        // another number tried.
        const HANDLE h = CreateFileW(wide(candidate), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            continue;
        if (h == INVALID_HANDLE_VALUE)
            return fail(recordingtarget::openReason(GetLastError()));
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            return fail(refusal(Kind::Device));
        }
        m_handle = reinterpret_cast<std::intptr_t>(h);
        m_temporary = candidate;
        return true;
    }
    return fail(recordingtarget::openReason(ERROR_FILE_EXISTS));
}

bool SaveTarget::write(const QByteArray &bytes) {
    if (m_handle == -1)
        return fail(recordingtarget::writeReason(ERROR_INVALID_HANDLE));
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD n = 0;
        // WriteFile counts in 32 bits, so 2.5 GiB go as 1, 1 and 0.5 GiB.
        const DWORD chunk = DWORD(std::min<qsizetype>(left, 1 << 30));
        if (!WriteFile(handleOf(m_handle), at, chunk, &n, nullptr))
            return fail(recordingtarget::writeReason(GetLastError()));
        // Success with nothing written would keep the loop going for ever.
        if (n == 0)
            return fail(recordingtarget::writeReason(ERROR_DISK_FULL));
        at += n;
        left -= n;
    }
    return true;
}

bool SaveTarget::finishWriting() {
    if (m_handle == -1)
        return fail(recordingtarget::writeReason(ERROR_INVALID_HANDLE));
    const HANDLE h = handleOf(m_handle);
    // Given up before the flush, so that discard() cannot close the handle a second time;
    // m_temporary stays, for replace() or discard().
    m_handle = -1;
    if (!FlushFileBuffers(h)) {
        // Fetched before CloseHandle, which may set another error.
        const DWORD error = GetLastError();
        CloseHandle(h);
        return fail(recordingtarget::writeReason(error));
    }
    CloseHandle(h);
    return true;
}

bool SaveTarget::replace() {
    // Needs the handle closed: it was opened without sharing, which would block the rename.
    if (!MoveFileExW(wide(m_temporary), wide(m_final),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        return fail(QStringLiteral("Die neue Datei lässt sich nicht an die Stelle der alten "
                                   "setzen (%1).")
                        .arg(recordingtarget::systemErrorText(error)));
    }
    // The temporary name is gone now; discard() must not delete whatever may take it later.
    m_temporary.clear();
    return true;
}

void SaveTarget::discard() {
    // Closed first, since Windows does not delete a file held open without sharing.
    if (m_handle != -1) {
        CloseHandle(handleOf(m_handle));
        m_handle = -1;
    }
    if (!m_temporary.isEmpty()) {
        DeleteFileW(wide(m_temporary));
        m_temporary.clear();
    }
}
