// SPDX-License-Identifier: MIT
// The port map on Windows: the policy value, the user's map and the machine's, read without
// waiting.
#include "portmap.h"

#include "wintext.h"

#include <algorithm>
#include <vector>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace tarvos {
namespace {

using wintext::systemMessage;
using wintext::utf8;
using wintext::wide;

// Finds and reads the port maps on Windows: the policy value in the registry, then the user's
// file, then the machine's. readMapsInOrder collects them; readPolicyMap turns its value into
// lines with linesOf and calls parsePortMap itself, while the files go through readPortMap and
// back to readMapFile here. A failure is returned as text in unreadable, and a map that is not
// there leaves present false. comName gives COM ports one spelling, for mapDevice when a map is
// parsed and for openableDevice when a name is made ready to open.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Only the first text is raised to capitals, so the second must be given in
               // capitals.
               return (x >= 'a' && x <= 'z' ? x - 'a' + 'A' : x) == y;
           });
}

// COM5 for com5: COM and a number without a leading zero, as Windows numbers its ports (past
// 255, on a PC that has seen many adapters).
std::optional<std::string> comName(std::string_view text) {
    // Three letters and one to four digits: COM1 to COM9999 pass, COM0 and COM05 do not. The
    // length is tested first, so that text[3] exists.
    if (text.size() < 4 || text.size() > 7 || !sameLetters(text.substr(0, 3), "COM") ||
        text[3] == '0')
        return std::nullopt;
    for (const char c : text.substr(3))
        if (c < '0' || c > '9')
            return std::nullopt;
    return "COM" + std::string(text.substr(3));
}

constexpr std::string_view kDevicePrefix = "\\\\.\\";

std::string knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string folder;
    // KF_FLAG_DONT_VERIFY gives the path even when the folder does not exist; the missing map is
    // then noticed on reading.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        folder = utf8(path);
    // Freed whether the call succeeded or not, as the shell function asks; a null pointer does no
    // harm.
    CoTaskMemFree(path);
    return folder;
}

std::string variable(const wchar_t *name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    // The first call counts the closing NUL, the second does not: for a value of 4 characters they
    // give 5 and 4, and the resize drops the spare one.
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return utf8(value);
}

constexpr std::string_view kMapFile = "\\tarvos\\ports.txt";

// The strings of a REG_MULTI_SZ (or the text of a REG_SZ) as lines.
std::string linesOf(const std::vector<wchar_t> &data, DWORD type) {
    std::wstring text(data.begin(), data.end());
    // The closing NULs go first, or they would become empty lines at the end. "COM3 = COM5", NUL,
    // "COM4 = sim", NUL, NUL becomes two lines.
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    if (type == REG_MULTI_SZ) {
        for (wchar_t &c : text)
            if (c == L'\0')
                c = L'\n';
    } else if (const auto end = text.find(L'\0'); end != std::wstring::npos) {
        // A REG_SZ ends at its first NUL; what lies behind it is not part of the text.
        text.resize(end);
    }
    return utf8(text);
}

} // namespace

std::optional<std::string> mapDevice(std::string_view written) {
    // com5 comes back as COM5, while a device path is kept as written. The prefix alone, with
    // nothing behind it, is refused.
    if (auto com = comName(written))
        return com;
    if (written.size() > kDevicePrefix.size() && written.starts_with(kDevicePrefix))
        return std::string(written);
    return std::nullopt;
}

std::string_view deviceRule() {
    return "a COM port (COM5), a device path (\\\\.\\COM5) or sim";
}

std::string openableDevice(const std::string &device) {
    // com10 becomes \\.\COM10. A name that has the prefix already is no comName and passes
    // unchanged, so a second call adds nothing.
    if (const auto com = comName(device))
        return std::string(kDevicePrefix) + *com;
    return device;
}

MapText readMapFile(const std::string &path) {
    MapText map;
    // Opening a device has effects of its own (a COM port's DTR rises).
    if (path.starts_with(kDevicePrefix) || path.starts_with("\\\\?\\")) {
        map.present = true;
        map.unreadable = "is a device path, not a file";
        return map;
    }
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // Either code means that there is no map; other errors are told, with present set.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            map.present = true;
            map.unreadable = systemMessage(error);
        }
        return map;
    }
    map.present = true;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        map.unreadable = "is a directory";
        return map;
    }
    // Shared with a writer: tarvos-ports replaces the file whole, and an editor may hold it.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        map.unreadable = systemMessage(GetLastError());
        return map;
    }
    LARGE_INTEGER size{};
    // The type is asked before the size, which has a meaning here only for a disk file. These
    // branches set a reason instead of returning, so that the loop below is passed over and
    // CloseHandle is still reached.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        map.unreadable = "is not a regular file";
    } else if (!GetFileSizeEx(file, &size)) {
        map.unreadable = systemMessage(GetLastError());
    } else if (static_cast<unsigned long long>(size.QuadPart) > kMaxMapBytes) {
        map.unreadable = tooLargeForAMap();
    }
    std::string text;
    char buffer[16384];
    while (map.unreadable.empty() && text.size() <= kMaxMapBytes) {
        DWORD n = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            map.unreadable = systemMessage(GetLastError());
            break;
        }
        // A successful read of 0 bytes is the end of the file.
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    CloseHandle(file);
    // It may have grown since its size was read.
    if (map.unreadable.empty() && text.size() > kMaxMapBytes)
        map.unreadable = tooLargeForAMap();
    if (map.unreadable.empty())
        map.text = std::move(text);
    return map;
}

std::string userMapPath() {
    const std::string folder = knownFolder(FOLDERID_RoamingAppData);
    // An empty path tells readMapsInOrder to leave this map out.
    return folder.empty() ? std::string() : folder + std::string(kMapFile);
}

std::string systemMapPath() {
    if (std::string path = variable(L"TARVOS_SYSTEM_PORTS"); !path.empty())
        return path;
    const std::string folder = knownFolder(FOLDERID_ProgramData);
    return folder.empty() ? std::string() : folder + std::string(kMapFile);
}

std::string policyMapPath() {
    return "HKLM\\" + std::string(kPolicyKey) + "\\" + std::string(kPolicyValue);
}

PortMap readPolicyMap() {
    const std::string path = policyMapPath();
    PortMap none;
    none.path = path;
    HKEY key = nullptr;
    // KEY_WOW64_64KEY picks the 64-bit view of the registry for a 32-bit build too.
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, wide(kPolicyKey).c_str(), 0,
                                   KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return none;
    none.present = true;
    if (status != ERROR_SUCCESS) {
        none.unreadable = systemMessage(static_cast<DWORD>(status));
        return none;
    }
    const std::wstring value = wide(kPolicyValue);
    DWORD type = 0;
    DWORD size = 0;
    std::vector<wchar_t> data;
    // The value may change between asking its size and reading it.
    for (int tries = 0; tries < 3; ++tries) {
        status = RegQueryValueExW(key, value.c_str(), nullptr, &type, nullptr, &size);
        // The size is in bytes and the text in UTF-16, two bytes a unit, hence twice the limit of
        // a file.
        if (status != ERROR_SUCCESS || size > 2 * kMaxMapBytes)
            break;
        // One unit more than needed, which also covers an odd size: 25 bytes give 13 units, room
        // for 26. The second query then sets size to the bytes really read.
        data.assign(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status = RegQueryValueExW(key, value.c_str(), nullptr, &type,
                                  reinterpret_cast<BYTE *>(data.data()), &size);
        // Only a value that has outgrown the buffer is worth another try; after the third the
        // error stays in status and is told below.
        if (status != ERROR_MORE_DATA)
            break;
    }
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND) {
        // The key is there but not the value, so the present set above is taken back.
        none.present = false;
        return none;
    }
    if (status != ERROR_SUCCESS) {
        none.unreadable = systemMessage(static_cast<DWORD>(status));
        return none;
    }
    // Leaving the loop for the size keeps status at ERROR_SUCCESS, so the size has to be tested
    // again here, before data is used.
    if (size > 2 * kMaxMapBytes) {
        none.unreadable = tooLargeForAMap();
        return none;
    }
    if (type != REG_MULTI_SZ && type != REG_SZ) {
        none.unreadable = "is not text (REG_MULTI_SZ, one line a string)";
        return none;
    }
    // Cuts the spare units off, down to what the last query wrote.
    data.resize(size / sizeof(wchar_t));
    PortMap map = parsePortMap(path, linesOf(data, type));
    // parsePortMap leaves present false; its caller has to set it.
    map.present = true;
    return map;
}

std::vector<PortMap> readMapsInOrder() {
    // The policy's map comes first even when there is none, with present false.
    std::vector<PortMap> maps{readPolicyMap()};
    for (const std::string &path : {userMapPath(), systemMapPath()})
        if (!path.empty())
            maps.push_back(readPortMap(path));
    return maps;
}

} // namespace tarvos
