// SPDX-License-Identifier: MIT
#include "wintext.h"

#include <windows.h>

namespace wintext {

// Converts between UTF-16 and UTF-8 by asking Windows for the size first and then filling a string
// of exactly that size; the lengths are passed along, so no terminator is counted. systemMessage
// uses utf8 to turn the system's text for an error into one line.
std::string utf8(std::wstring_view text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring wide(std::string_view text) {
    if (text.empty())
        return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string systemMessage(unsigned long error, std::string_view fallback) {
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const std::string raw = n && text ? utf8(std::wstring_view(text, n)) : std::string();
    // FormatMessageW allocated the buffer, and raw holds a converted copy by now; after a failed
    // call the pointer is still null, which LocalFree accepts.
    LocalFree(text);
    // Some messages run over two lines: one line, one blank between words.
    std::string message;
    for (const char c : raw) {
        const bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        // "A.\r\nB.\r\n" becomes "A. B. " here, and the loop below cuts the end to "A. B".
        if (!blank)
            message += c;
        else if (!message.empty() && message.back() != ' ')
            message += ' ';
    }
    while (!message.empty() && (message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    if (message.empty())
        message = std::string(fallback) + " " + std::to_string(error);
    return message;
}

} // namespace wintext
