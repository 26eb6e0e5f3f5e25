// SPDX-License-Identifier: MIT
// tiny13-panel-demo.exe, "Tiny13 Panel (Demo)": starts tiny13-panel.exe from its own folder
// with COM3 on the simulated board inside tarvos.dll (TARVOS_COM3=sim), for a PC without a
// board. A GUI-subsystem program without a window: nothing flashes on the screen.
#include <windows.h>

#include <string>

namespace {

std::wstring ownPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        // A path that fills the buffer may have been cut short.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring systemMessage(DWORD error) {
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : L"Fehler " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::wstring self = ownPath();
    const std::wstring panel = self.substr(0, self.find_last_of(L"\\/") + 1) + L"tiny13-panel.exe";
    // The panel inherits the variable; the library reads it at Open COM.
    SetEnvironmentVariableW(L"TARVOS_COM3", L"sim");
    std::wstring commandLine = L"\"" + panel + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(panel.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        const std::wstring text = L"tiny13-panel.exe lässt sich nicht starten: " +
                                  systemMessage(GetLastError()) + L"\n\n" + panel +
                                  L"\n\nDie Demo gehört in denselben Ordner wie das Panel.";
        MessageBoxW(nullptr, text.c_str(), L"Tiny13 Panel (Demo)", MB_OK | MB_ICONERROR);
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
