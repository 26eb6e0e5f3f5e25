// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Sets a variable (unsets it for a null value) where both the C runtime (std::getenv) and, on
// Windows, Win32 (GetEnvironmentVariableW, which the library reads paths with) see it.
inline void setVariable(const char *name, const QString &value) {
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
#ifdef Q_OS_WIN
    const std::wstring wide = QString::fromLatin1(name).toStdWString();
    SetEnvironmentVariableW(wide.c_str(), value.isNull() ? nullptr : value.toStdWString().c_str());
#endif
}
