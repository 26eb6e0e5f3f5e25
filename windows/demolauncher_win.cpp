// SPDX-License-Identifier: MIT
// tiny13-panel-demo.exe, "Tiny13 Panel (Demo)": starts tiny13-panel.exe from its own folder
// with COM3 on the simulated board inside tarvos.dll (TARVOS_COM3=sim), for a PC without a
// board. A GUI-subsystem program without a window: nothing flashes on the screen.
#include "wintext.h"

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
                                  wintext::wide(wintext::systemMessage(GetLastError(), "Fehler")) +
                                  L"\n\n" + panel +
                                  L"\n\nDie Demo gehört in denselben Ordner wie das Panel.";
        MessageBoxW(nullptr, text.c_str(), L"Tiny13 Panel (Demo)", MB_OK | MB_ICONERROR);
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
