// SPDX-License-Identifier: MIT
// The map file on Windows: the machine map's folder and its rights, the lock, the atomic
// replace.
#include "mapfile.h"

#include "portmap.h"
#include "wintext.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>

namespace {

using wintext::wide;

std::string failure(const std::string &what, DWORD error) {
    return what + ": " + wintext::systemMessage(error);
}

// A handle closed at the end of the scope; closing the lock file releases the lock.
class Handle {
public:
    explicit Handle(HANDLE h) : m_handle(h) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    ~Handle() {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
    }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

std::string parentOf(const std::string &path) {
    const auto at = path.find_last_of("\\/");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

bool isThere(const std::string &path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Makes the missing folders above `file`. The machine map's are the administrators' and
// SYSTEM's, and only readable for the users: %ProgramData% lets every user make folders, and a
// map made there by one would speak for all.
bool makeFolders(const std::string &file, bool system, std::string &error) {
    std::vector<std::string> missing;
    for (std::string p = parentOf(file); p.size() > 3 && !isThere(p); p = parentOf(p))
        missing.push_back(p);
    PSECURITY_DESCRIPTOR rights = nullptr;
    if (system && !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                      L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)", SDDL_REVISION_1,
                      &rights, nullptr)) {
        error = failure("cannot describe the rights of the machine map's folder", GetLastError());
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, rights, FALSE};
    bool made = true;
    for (auto it = missing.rbegin(); it != missing.rend() && made; ++it) {
        if (!CreateDirectoryW(wide(*it).c_str(), rights ? &attributes : nullptr)) {
            const DWORD why = GetLastError();
            if (why != ERROR_ALREADY_EXISTS) {
                error = failure("cannot make the folder " + *it, why);
                made = false;
            }
        }
    }
    LocalFree(rights);
    return made;
}

// The map read whole into `text`; false with `edit.error` when it cannot be.
bool readWhole(const std::string &path, MapEdit &edit, tarvos::MapText &text) {
    text = tarvos::readMapText(path);
    if (text.unreadable.empty())
        return true;
    edit.error = path + " cannot be read whole: " + text.unreadable + "; it is left as it is";
    return false;
}

// Takes the lock beside `target`, waiting for another run to finish.
HANDLE lockBeside(const std::string &target, std::string &error) {
    const std::string lockPath = target + ".lock";
    const HANDLE lock = CreateFileW(wide(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        error = failure("cannot make the lock file " + lockPath, GetLastError());
        return lock;
    }
    OVERLAPPED at{};
    if (!LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        error = failure("cannot lock " + lockPath, GetLastError());
        CloseHandle(lock);
        return INVALID_HANDLE_VALUE;
    }
    return lock;
}

// Writes `text` as `target`: into a new file beside it (under the lock, so its name is free),
// flushed to the disk, moved over the old one. False with `error` when the old file stays.
bool replaceFile(const std::string &target, const std::string &text, std::string &error) {
    const std::wstring temporary = wide(target + ".new");
    DWORD written = 0;
    bool ok = false;
    DWORD why = 0;
    {
        const Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            error = failure("cannot write in " + parentOf(target), GetLastError());
            return false;
        }
        ok = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr) &&
             written == text.size() && FlushFileBuffers(file.get());
        why = GetLastError();
    }
    if (ok && !MoveFileExW(temporary.c_str(), wide(target).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        why = GetLastError();
    }
    if (!ok) {
        error = failure("cannot write " + target, why);
        DeleteFileW(temporary.c_str());
    }
    return ok;
}

} // namespace

std::string whyNoSystemWriter(const std::string &path) {
    // Not a member of the administrators in this token: a user, or an administrator without
    // raised rights (whose token holds the group for denying only).
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    BOOL member = FALSE;
    if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                 0, 0, 0, 0, &administrators)) {
        if (!CheckTokenMembership(nullptr, administrators, &member))
            member = FALSE;
        FreeSid(administrators);
    }
    if (member)
        return {};
    return "the machine map " + path +
           " is written by administrators only (a prompt opened with \"Run as administrator\")";
}

MapEdit rewriteMap(const std::string &path, const std::vector<MapChange> &changes, bool system) {
    MapEdit edit;
    edit.path = path;
    const bool removesOnly = std::all_of(changes.begin(), changes.end(),
                                         [](const MapChange &c) { return c.device.empty(); });
    if (!isThere(path) && removesOnly)
        return edit; // nothing to remove, and nothing is made for it
    // Looked at before anything is made beside it, and again under the lock.
    tarvos::MapText current;
    if (!readWhole(path, edit, current) || !makeFolders(path, system, edit.error))
        return edit;
    const Handle lock(lockBeside(path, edit.error));
    if (lock.get() == INVALID_HANDLE_VALUE)
        return edit;
    if (!readWhole(path, edit, current))
        return edit;
    const std::string text = withChanges(current.text, changes, edit.changed);
    if (edit.changed && !replaceFile(path, text, edit.error))
        edit.changed = false;
    return edit;
}
