// SPDX-License-Identifier: MIT
#include "msiproperty_win.h"

#include <msiquery.h>

// Reads an installer property in two calls: the first, with an empty buffer, yields the length,
// the second fills a string of that size.
std::wstring msiProperty(MSIHANDLE install, const wchar_t *name) {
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
