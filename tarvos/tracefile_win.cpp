// SPDX-License-Identifier: MIT
#include "tracefile.h"

#include <windows.h>

namespace tarvos {

namespace {

std::string lastError() {
    return "error " + std::to_string(GetLastError());
}

} // namespace

TraceFile::~TraceFile() {
    if (m_handle)
        CloseHandle(static_cast<HANDLE>(m_handle));
}

bool TraceFile::open(const std::string &path, std::string &why) {
    // Appending, shared, so that the file can be read while the panel runs.
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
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
