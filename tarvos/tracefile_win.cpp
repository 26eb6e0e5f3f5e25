// SPDX-License-Identifier: MIT
#include "tracefile.h"

#include "wintext.h"

#include <windows.h>

namespace tarvos {

using wintext::utf8;
using wintext::wide;

namespace {

std::string lastError() {
    return wintext::systemMessage(GetLastError());
}

} // namespace

TraceFile::~TraceFile() {
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
}

std::string TraceFile::pathFromEnvironment() {
    // The wide-character environment: the ANSI code page cannot hold every name (a
    // "C:\Users\Łukasz" under a German code page).
    const DWORD size = GetEnvironmentVariableW(L"TARVOS_TRACE", nullptr, 0);
    if (size == 0)
        return {};
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"TARVOS_TRACE", path.data(), size));
    // cmd keeps the quotes of set TARVOS_TRACE="C:\My Files\trace.txt" in the value; a file
    // name cannot hold them.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    return utf8(path);
}

bool TraceFile::open(const std::string &path, std::string &why) {
    // Appending, shared, so that the file can be read while the panel runs.
    HANDLE h = CreateFileW(wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = lastError();
        return false;
    }
    m_handle = h;
    return true;
}

bool TraceFile::isOpen() const {
    return m_handle != nullptr;
}

bool TraceFile::append(std::string_view line, std::string &why) {
    DWORD written = 0;
    if (!WriteFile(static_cast<HANDLE>(m_handle), line.data(), static_cast<DWORD>(line.size()),
                   &written, nullptr) ||
        written != line.size()) {
        why = lastError();
        return false;
    }
    return true;
}

} // namespace tarvos
