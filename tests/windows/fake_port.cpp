// SPDX-License-Identifier: MIT
// Registers a present device of the "Ports (COM & LPT)" class, as a USB-serial driver's
// installation leaves it: its friendly name, hardware id and driver service, and the COM name
// in its device key, so that tarvos-ports list finds it through SetupAPI as on Windows (wine
// makes no such devices for its own COM ports).
// Usage: fake_port.exe COMn "FRIENDLY NAME" HARDWARE_ID SERVICE
#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <cstdio>
#include <string>

namespace {

bool setText(HDEVINFO set, SP_DEVINFO_DATA &info, DWORD property, const std::wstring &text) {
    return SetupDiSetDeviceRegistryPropertyW(
        set, &info, property, reinterpret_cast<const BYTE *>(text.c_str()),
        static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

} // namespace

int wmain(int argc, wchar_t *argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: fake_port COMn NAME HARDWARE_ID SERVICE\n");
        return 2;
    }
    const std::wstring port = argv[1];
    // A list of ids, ended by an empty one.
    const std::wstring ids = std::wstring(argv[3]) + L'\0';
    const HDEVINFO set = SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    const char *failed = nullptr;
    HKEY key = static_cast<HKEY>(INVALID_HANDLE_VALUE);
    if (!SetupDiCreateDeviceInfoW(set, L"PORTS", &GUID_DEVCLASS_PORTS, argv[2], nullptr,
                                  DICD_GENERATE_ID, &info))
        failed = "SetupDiCreateDeviceInfo";
    else if (!setText(set, info, SPDRP_FRIENDLYNAME, argv[2]) ||
             !setText(set, info, SPDRP_HARDWAREID, ids) ||
             !setText(set, info, SPDRP_SERVICE, argv[4]))
        failed = "SetupDiSetDeviceRegistryProperty";
    else if (!SetupDiRegisterDeviceInfo(set, &info, 0, nullptr, nullptr, nullptr))
        failed = "SetupDiRegisterDeviceInfo";
    else if ((key = SetupDiCreateDevRegKeyW(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr,
                                            nullptr)) == INVALID_HANDLE_VALUE)
        failed = "SetupDiCreateDevRegKey";
    else if (RegSetValueExW(
                 key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE *>(port.c_str()),
                 static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        failed = "RegSetValueEx";
    if (key != INVALID_HANDLE_VALUE)
        RegCloseKey(key);
    SetupDiDestroyDeviceInfoList(set);
    if (failed) {
        std::fprintf(stderr, "fake_port: %s failed, error %lu\n", failed, GetLastError());
        return 1;
    }
    return 0;
}
