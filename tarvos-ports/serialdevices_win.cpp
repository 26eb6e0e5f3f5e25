// SPDX-License-Identifier: MIT
// The COM ports as Windows shows them: SetupAPI's "Ports (COM & LPT)" class with the Device
// Manager's friendly names, and the registry's SERIALCOMM list, which also holds the ports of
// drivers without such a device (and wine's).
#include "serialdevices.h"

#include "portmap.h"
#include "wintext.h"

#include <windows.h>

#include <initguid.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>

namespace {

using wintext::utf8;

// Collects the COM ports from two sources and brings their names to one spelling. devices() walks
// SetupAPI's present ports first, then adds the registry's names not found yet, so a port known to
// both keeps SetupAPI's fuller details. Names go through tarvos::mapDevice(), whose empty result
// means a name it does not take; the list also leaves out results that begin with this prefix.
// canonical() and exists() take the prefix off before they look at the name itself.
constexpr std::string_view kDevicePrefix = "\\\\.\\";

// A device's registry property as text: the first string of a list (its hardware ids).
std::string property(HDEVINFO set, SP_DEVINFO_DATA &info, DWORD which) {
    DWORD type = 0;
    DWORD size = 0;
    // This first call passes no buffer and only asks for the size in bytes; 0 means there is
    // nothing to read.
    SetupDiGetDeviceRegistryPropertyW(set, &info, which, &type, nullptr, 0, &size);
    if (size == 0)
        return {};
    // The two extra zero characters end the text even if the stored value has no terminator: 10
    // bytes give 5 + 2 characters.
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    if (!SetupDiGetDeviceRegistryPropertyW(set, &info, which, &type,
                                           reinterpret_cast<BYTE *>(data.data()), size, nullptr))
        return {};
    return utf8(data.data());
}

// The COM name the port's driver took, from the device's own key.
std::string portName(HDEVINFO set, SP_DEVINFO_DATA &info) {
    const HKEY key =
        SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    // SetupDiOpenDevRegKey reports failure with this value, not with a null key.
    if (key == INVALID_HANDLE_VALUE)
        return {};
    wchar_t name[64] = {};
    // One character is held back, 126 of 128 bytes, because the registry may return text without a
    // terminator; the zeroed last character then ends it.
    DWORD size = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const bool ok = RegQueryValueExW(key, L"PortName", nullptr, &type,
                                     reinterpret_cast<BYTE *>(name), &size) == ERROR_SUCCESS &&
                    type == REG_SZ;
    RegCloseKey(key);
    return ok ? utf8(name) : std::string();
}

// "0403:6001" from USB\VID_0403&PID_6001&REV_0600 or FTDIBUS\VID_0403+PID_6001+A50285BIA.
std::string usbIds(std::string id) {
    // Hardware ids may come in either case; raising ASCII letters lets one search find "vid_" too.
    std::transform(id.begin(), id.end(), id.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    const auto vid = id.find("VID_");
    const auto pid = id.find("PID_");
    // Each tag takes 4 characters and its id 4 more, hence 8. An id without both, such as
    // ACPI\PNP0501, gives an empty result.
    if (vid == std::string::npos || pid == std::string::npos || vid + 8 > id.size() ||
        pid + 8 > id.size())
        return {};
    std::string ids = id.substr(vid + 4, 4) + ":" + id.substr(pid + 4, 4);
    // Lower case matches the form that Linux shows: 1A86:7523 becomes 1a86:7523.
    std::transform(ids.begin(), ids.end(), ids.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return ids;
}

// The number of COM5, for the order; others last.
unsigned long numberOf(const std::string &name) {
    // Comparing numbers puts COM2 before COM10, which text order would reverse; ~0ul is the
    // largest value, so other names sort last.
    return name.starts_with("COM") ? std::strtoul(name.c_str() + 3, nullptr, 10) : ~0ul;
}

} // namespace

DeviceTree::DeviceTree(std::string) {}

std::vector<SerialDevice> DeviceTree::devices() const {
    std::vector<SerialDevice> found;
    // DIGCF_PRESENT leaves out devices that Windows remembers but that are not there now.
    const HDEVINFO set =
        SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set != INVALID_HANDLE_VALUE) {
        SP_DEVINFO_DATA info{};
        // SetupAPI checks this size, so it must be set before the first call.
        info.cbSize = sizeof info;
        for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
            // The class holds printer ports (LPT1) too.
            const auto com = tarvos::mapDevice(portName(set, info));
            if (!com || com->starts_with(kDevicePrefix))
                continue;
            SerialDevice d;
            d.path = d.canonical = *com;
            std::string name = property(set, info, SPDRP_FRIENDLYNAME);
            // The description stands in when the device has no friendly name; with neither, no
            // "name" detail is added.
            if (name.empty())
                name = property(set, info, SPDRP_DEVICEDESC);
            if (!name.empty())
                d.details.emplace_back("name", name);
            if (const std::string ids = usbIds(property(set, info, SPDRP_HARDWAREID)); !ids.empty())
                d.details.emplace_back("USB", ids);
            if (const std::string service = property(set, info, SPDRP_SERVICE); !service.empty())
                d.details.emplace_back("driver", service);
            found.push_back(d);
        }
        SetupDiDestroyDeviceInfoList(set);
    }
    HKEY key = nullptr;
    // If the key cannot be opened, the list simply keeps what SetupAPI gave.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            wchar_t device[256] = {};
            wchar_t port[64] = {};
            // Counted in characters here, but in bytes for portSize. Both are set anew each turn
            // because RegEnumValueW overwrites them with the lengths it returned.
            DWORD deviceSize = 255;
            DWORD portSize = sizeof port - sizeof(wchar_t);
            DWORD type = 0;
            const LSTATUS status = RegEnumValueW(key, i, device, &deviceSize, nullptr, &type,
                                                 reinterpret_cast<BYTE *>(port), &portSize);
            if (status == ERROR_NO_MORE_ITEMS)
                break;
            // A value that cannot be read or is no string becomes an empty `com`, so it is skipped
            // while the enumeration goes on.
            const auto com = status == ERROR_SUCCESS && type == REG_SZ
                                 ? tarvos::mapDevice(utf8(port))
                                 : std::nullopt;
            // Comparing text is enough to find duplicates, since both passes store the spelling
            // that mapDevice() returned.
            if (!com || com->starts_with(kDevicePrefix) ||
                std::any_of(found.begin(), found.end(),
                            [&](const SerialDevice &d) { return d.path == *com; }))
                continue;
            SerialDevice d;
            d.path = d.canonical = *com;
            // The registry value's name is the driver's device name, such as \Device\Serial0, and
            // its data is the port's name.
            d.details.emplace_back("device", utf8(device));
            found.push_back(d);
        }
        RegCloseKey(key);
    }
    std::sort(found.begin(), found.end(), [](const SerialDevice &a, const SerialDevice &b) {
        return numberOf(a.path) < numberOf(b.path);
    });
    return found;
}

std::string DeviceTree::whyNotMappable(const std::string &device) const {
    if (tarvos::mapDevice(device))
        return {};
    return device + " is not " + std::string(tarvos::deviceRule());
}

std::string DeviceTree::stableName(const std::string &device) const {
    // A name that mapDevice() does not take comes back unchanged.
    return tarvos::mapDevice(device).value_or(device);
}

// COM5 for \\.\COM5 and com5: the one name of a port.
std::string DeviceTree::canonical(const std::string &device) const {
    std::string_view name = device;
    if (name.starts_with(kDevicePrefix))
        name.remove_prefix(kDevicePrefix.size());
    const auto com = tarvos::mapDevice(name);
    // When the rest is no COM name, the whole input is returned, its prefix included.
    return com && !com->starts_with(kDevicePrefix) ? *com : device;
}

bool DeviceTree::exists(const std::string &device) const {
    std::string name = canonical(device);
    // canonical() leaves the prefix on names that are not COM ports, but QueryDosDeviceW expects
    // the bare name.
    if (std::string_view(name).starts_with(kDevicePrefix))
        name.erase(0, kDevicePrefix.size());
    wchar_t target[1024];
    // Only success matters here: 0 means the lookup failed, and the target text is not used.
    return QueryDosDeviceW(wintext::wide(name).c_str(), target, 1024) != 0;
}
