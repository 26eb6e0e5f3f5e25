// SPDX-License-Identifier: MIT
// Prints what a window shows a user: waits up to 30 s for a top-level window titled by the one
// argument (such as a message box), then prints the text of each window inside it (the
// message, the buttons), one a line, in UTF-8, and presses its first button (OK). For the MSI
// test (msi.sh): wine's msiexec shows a launch condition's message in a box and writes it
// nowhere else.
// Usage: window_text TITLE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void printUtf8(const std::wstring &text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n,
                        nullptr, nullptr);
    for (char &c : bytes)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::printf("%s\n", bytes.c_str());
}

BOOL CALLBACK printChild(HWND child, LPARAM) {
    wchar_t text[4096] = L"";
    SendMessageTimeoutW(child, WM_GETTEXT, sizeof text / sizeof text[0],
                        reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, nullptr);
    if (text[0])
        printUtf8(text);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t *argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_text TITLE\n");
        return 125;
    }
    HWND window = nullptr;
    for (int tries = 0; tries < 300 && !window; ++tries) {
        window = FindWindowW(nullptr, argv[1]);
        if (!window)
            Sleep(100);
    }
    if (!window) {
        std::fprintf(stderr, "window_text: no window titled so\n");
        return 1;
    }
    EnumChildWindows(window, printChild, 0);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return 0;
}
