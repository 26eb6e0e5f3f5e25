// SPDX-License-Identifier: MIT
// The custom actions that tidy up after the MSI (windows/tiny13-panel.wxs), in
// tiny13-panel-msicheck.dll beside those of msicheck_win.cpp:
// - NoteCreatedFolder sets TINY13_CREATED_FOLDER, the topmost folder that the install makes for
//   INSTALLDIR (empty when the folder is there), which the MSI notes beside INSTALLDIR: Windows
//   Installer removes the folders of its Directory table, not a parent made for INSTALLDIR=.
// - RemoveEmptyFolders, deferred, removes at uninstall the empty folders from INSTALLDIR up to
//   that one, as the setup's uninstaller does; CustomActionData is "INSTALLDIR|CREATED".
// - ForgetFileDialog removes Qt's file-dialog key of the user who uninstalls, as the setup's
//   uninstaller does (QT_DIALOG_KEY in tiny13-panel.nsi).
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include "msiproperty_win.h"

#include <string>

namespace {

// A folder as Windows Installer writes it, with a backslash at the end, or as Windows does.
std::wstring withoutBackslash(std::wstring folder) {
    while (folder.size() > 3 && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

// The folder above, or empty above a drive's or a share's top.
std::wstring parentOf(const std::wstring &folder) {
    const auto slash = folder.rfind(L'\\');
    const bool shareTop = folder.compare(0, 2, L"\\\\") == 0 && folder.find(L'\\', 2) == slash;
    if (slash == std::wstring::npos || slash < 3 || shareTop)
        return {};
    return folder.substr(0, slash);
}

bool sameFolder(const std::wstring &a, const std::wstring &b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether folder is top or lies within it.
bool within(const std::wstring &folder, const std::wstring &top) {
    if (folder.size() < top.size())
        return false;
    return sameFolder(folder.substr(0, top.size()), top) &&
           (folder.size() == top.size() || folder[top.size()] == L'\\');
}

bool exists(const std::wstring &path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Deletes key under HKCU when it holds neither keys nor values.
void deleteIfEmpty(const wchar_t *key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return;
    DWORD keys = 1;
    DWORD values = 1;
    const LONG asked = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &keys, nullptr, nullptr,
                                        &values, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    if (asked == ERROR_SUCCESS && keys == 0 && values == 0)
        RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

} // namespace

extern "C" __declspec(dllexport) UINT __stdcall NoteCreatedFolder(MSIHANDLE install) {
    const std::wstring folder = withoutBackslash(msiProperty(install, L"INSTALLDIR"));
    // The same folder again (an upgrade or a repair): the first install's note stands, though
    // the folder is there now.
    if (!msiProperty(install, L"TINY13_CREATED_FOLDER").empty() &&
        sameFolder(folder, withoutBackslash(msiProperty(install, L"TINY13_INSTALLED_DIR"))))
        return ERROR_SUCCESS;
    std::wstring created;
    for (std::wstring f = folder; !f.empty() && !exists(f); f = parentOf(f))
        created = f;
    MsiSetPropertyW(install, L"TINY13_CREATED_FOLDER", created.c_str());
    return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall RemoveEmptyFolders(MSIHANDLE install) {
    const std::wstring data = msiProperty(install, L"CustomActionData");
    const auto bar = data.find(L'|');
    if (bar == std::wstring::npos)
        return ERROR_SUCCESS;
    const std::wstring folder = withoutBackslash(data.substr(0, bar));
    const std::wstring top = withoutBackslash(data.substr(bar + 1));
    RemoveDirectoryW(folder.c_str());
    if (top.empty() || !within(folder, top))
        return ERROR_SUCCESS;
    // Each only when empty; one that is not keeps its parents.
    for (std::wstring f = folder; !sameFolder(f, top);) {
        f = parentOf(f);
        if (f.empty() || !RemoveDirectoryW(f.c_str()))
            break;
    }
    return ERROR_SUCCESS;
}

extern "C" __declspec(dllexport) UINT __stdcall ForgetFileDialog(MSIHANDLE) {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QtProject\\OrganizationDefaults\\FileDialog");
    deleteIfEmpty(L"Software\\QtProject\\OrganizationDefaults");
    deleteIfEmpty(L"Software\\QtProject");
    return ERROR_SUCCESS;
}
