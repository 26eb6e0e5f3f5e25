// SPDX-License-Identifier: MIT
#pragma once

// Windows speaks UTF-16; the program's own text is UTF-8, whatever the ANSI code page (which
// could not hold every letter of a name such as "C:\Users\Łukasz").

#include <string>
#include <string_view>

namespace wintext {

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);

// The system's own text for a Windows error code, in its language, as one line of UTF-8
// without the closing period, so that it can stand inside a sentence; "<fallback> <code>"
// when the system has no text for it.
std::string systemMessage(unsigned long error, std::string_view fallback = "error");

} // namespace wintext
