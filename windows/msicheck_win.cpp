// SPDX-License-Identifier: MIT
// tiny13-panel-msicheck.dll, the custom actions of the MSI.
// CheckPanelRunning sets TINY13_PANEL_RUNNING when the panel runs, so that a launch condition
// refuses to install or remove it with a message instead of replacing files in use at the next
// restart. The same test as the setup's: the panel's mutex (made in panel/main.cpp, in this
// session), or its exe in INSTALLDIR that cannot be opened for writing (Windows holds a running
// program's file; wine does not, but knows the mutex).
// CheckPortMap and WritePortMap take PORTMAP ("3=COM5;4=COM6"): the first sets
// TINY13_PORTMAP_PROBLEM when its ports cannot be mapped, before anything is installed; the
// second, deferred and run as SYSTEM, writes them into the machine's port map, with the code
// that tarvos-ports writes it with.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include "mapfile.h"
#include "portmap.h"
#include "wintext.h"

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

// A line in the installation's log (msiexec /l*v).
void log(MSIHANDLE install, const std::string &text) {
    const MSIHANDLE record = MsiCreateRecord(1);
    MsiRecordSetStringW(record, 0, wintext::wide("Tiny13 Panel: " + text).c_str());
    MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
    MsiCloseHandle(record);
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall CheckPanelRunning(MSIHANDLE install) {
    if (panelRunning(property(install, L"INSTALLDIR")))
        MsiSetPropertyW(install, L"TINY13_PANEL_RUNNING", L"1");
    return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall CheckPortMap(MSIHANDLE install) {
    const std::wstring list = property(install, L"PORTMAP");
    if (list.empty())
        return ERROR_SUCCESS;
    std::string problem;
    parsePortList(wintext::utf8(list), problem);
    if (!problem.empty()) {
        log(install, "PORTMAP: " + problem);
        MsiSetPropertyW(install, L"TINY13_PORTMAP_PROBLEM", wintext::wide(problem).c_str());
    }
    return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall WritePortMap(MSIHANDLE install) {
    // A deferred action sees only what SetPortMapData handed it.
    std::string problem;
    const std::vector<MapChange> changes =
        parsePortList(wintext::utf8(property(install, L"CustomActionData")), problem);
    if (!problem.empty()) {
        log(install, "PORTMAP: " + problem);
        return ERROR_INSTALL_FAILURE;
    }
    const std::string path = tarvos::systemMapPath();
    const MapEdit edit = rewriteMap(path, changes, true);
    if (!edit.error.empty()) {
        log(install, "the port map was not written: " + edit.error);
        return ERROR_INSTALL_FAILURE;
    }
    for (const MapChange &change : changes)
        log(install, tarvos::mapLine(change.port, change.device) + " in " + path);
    return ERROR_SUCCESS;
}
