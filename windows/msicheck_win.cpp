// SPDX-License-Identifier: MIT
// tiny13-panel-msicheck.dll, the one custom action of the MSI: sets TINY13_PANEL_RUNNING when
// the panel runs, so that a launch condition refuses to install or remove it with a message
// instead of replacing files in use at the next restart. The same test as the setup's: the
// panel's mutex (made in panel/main.cpp, in this session), or its exe in INSTALLDIR that
// cannot be opened for writing (Windows holds a running program's file; wine does not, but
// knows the mutex).
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

namespace {

std::wstring property(MSIHANDLE install, const wchar_t *name) {
    DWORD size = 0;
    wchar_t empty[1] = L"";
    if (MsiGetPropertyW(install, name, empty, &size) != ERROR_MORE_DATA)
        return {};
    std::wstring value(size + 1, L'\0');
    size = static_cast<DWORD>(value.size());
    if (MsiGetPropertyW(install, name, value.data(), &size) != ERROR_SUCCESS)
        return {};
    value.resize(size);
    return value;
}

bool panelRunning(const std::wstring &folder) {
    if (HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, L"Tiny13PanelRunning")) {
        CloseHandle(mutex);
        return true;
    }
    if (folder.empty())
        return false;
    std::wstring exe = folder;
    if (exe.back() != L'\\')
        exe += L'\\';
    exe += L"tiny13-panel.exe";
    const HANDLE file = CreateFileW(exe.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckPanelRunning(MSIHANDLE install) {
    if (panelRunning(property(install, L"INSTALLDIR")))
        MsiSetPropertyW(install, L"TINY13_PANEL_RUNNING", L"1");
    return ERROR_SUCCESS;
}
