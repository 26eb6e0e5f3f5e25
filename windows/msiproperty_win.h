// SPDX-License-Identifier: MIT
// A property of the running installation, for the MSI's custom actions (empty when it has
// none).
#pragma once

#include <windows.h>

#include <msi.h>

#include <string>

std::wstring msiProperty(MSIHANDLE install, const wchar_t *name);
