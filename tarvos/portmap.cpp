// SPDX-License-Identifier: MIT
// The port map's lines, the same on every system; its files are each system's
// (portmap_linux.cpp, portmap_win.cpp).
#include "portmap.h"

#include "safetext.h"
#include "settings.h"

#include <algorithm>
#include <cctype>

namespace tarvos {
namespace {

// Turns the text of a port map into entries, skipped lines and problems, and looks ports up in the
// result. readPortMap gets the text through readMapText and the system's readMapFile, then hands
// it to parsePortMap, which numbers the lines and gives each to parseMapLine; that in turn asks
// the system's mapDevice about the device. Nothing is kept between calls: results travel in return
// values and reference parameters. The views cut from a line point into the caller's text, which
// must stay alive while it is parsed.
std::string_view trimmed(std::string_view s) {
    // The \r is in the set because parsePortMap splits at \n alone, so a line with Windows ends
    // still carries it.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

} // namespace

std::optional<MapEntry> parseMapLine(std::string_view raw, std::string &problem) {
    int port = 0;
    return parseMapLine(raw, problem, port);
}

std::optional<MapEntry> parseMapLine(std::string_view raw, std::string &problem, int &port) {
    problem.clear();
    port = 0;
    std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#')
        return std::nullopt;
    const auto equals = line.find('=');
    const std::string_view name = trimmed(line.substr(0, equals));
    // 0 stands for "no usable number" from here on. COM is matched in capitals only: "com3 = sim"
    // is told as a bad form.
    const int number = name.starts_with("COM") ? parsePortNumber(name.substr(3)).value_or(0) : 0;
    if (equals != std::string_view::npos)
        port = number;
    // A NUL would cut the device name short where the system reads it; other control
    // characters have no place in a path and would reach a terminal with the messages.
    for (const char c : line) {
        // Without the cast, bytes of UTF-8 text would be negative where char is signed and be
        // refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            problem =
                std::string("holds the control character \\x") + kHex[byte >> 4] + kHex[byte & 0xf];
            return std::nullopt;
        }
    }
    if (equals == std::string_view::npos || !name.starts_with("COM")) {
        problem = "not of the form COM<n> = <device>";
        return std::nullopt;
    }
    if (number == 0) {
        problem = safetext::quoted(name) + " is not COM1 to COM255";
        return std::nullopt;
    }
    std::string_view device = line.substr(equals + 1);
    // A comment after the value, as a shell has it: # after a blank.
    for (std::size_t i = 1; i < device.size(); ++i) {
        // Starting at 1 keeps device[i - 1] in range, and leaves a # right after the = in the
        // device. " sim  # the demo" is cut to " sim  ", then trimmed to "sim".
        if (device[i] == '#' && (device[i - 1] == ' ' || device[i - 1] == '\t')) {
            device = device.substr(0, i);
            break;
        }
    }
    device = trimmed(device);
    // Tested before mapDevice, which takes "sim" on neither system. The line number 0 is replaced
    // in parsePortMap.
    if (isSimName(device))
        return MapEntry{number, std::string(kSimDevice), 0};
    std::optional<std::string> named = mapDevice(device);
    if (!named) {
        problem = "the device of " + std::string(name) + " must be " + std::string(deviceRule());
        return std::nullopt;
    }
    return MapEntry{number, std::move(*named), 0};
}

std::string tooLargeForAMap() {
    return "is larger than a map can be (" + std::to_string(kMaxMapBytes) + " bytes)";
}

std::string mapLine(int port, std::string_view device) {
    return "COM" + std::to_string(port) + " = " + std::string(device);
}

PortMap parsePortMap(const std::string &path, std::string_view rest) {
    PortMap map;
    map.path = path;
    int last = 0;
    std::size_t untold = 0;
    for (int number = 1; !rest.empty(); ++number) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        std::string problem;
        int meant = 0;
        auto entry = parseMapLine(line, problem, meant);
        if (!entry && meant != 0)
            map.skipped.push_back(SkippedLine{meant, number, problem});
        if (entry) {
            if (const MapEntry *first = findEntry(map, entry->port)) {
                problem = "COM" + std::to_string(entry->port) + " is mapped already on line " +
                          std::to_string(first->line);
            } else {
                entry->line = number;
                map.entries.push_back(*entry);
            }
        }
        if (problem.empty())
            continue;
        // With 25 bad lines, 20 are told and 5 counted, so problems ends with 21 texts.
        if (map.problems.size() < kMaxMapProblems) {
            map.problems.push_back(path + ":" + std::to_string(number) + ": " + problem);
        } else {
            ++untold;
            last = number;
        }
    }
    if (untold > 0)
        map.problems.push_back(path + ": " + std::to_string(untold) +
                               " more bad lines up to line " + std::to_string(last) +
                               ", not told one by one");
    return map;
}

MapText readMapText(const std::string &path) {
    MapText map = readMapFile(path);
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in, the mark would stick to the first line's name, which would then not start with COM.
    if (std::string_view(map.text).starts_with(kByteOrderMark))
        map.text.erase(0, kByteOrderMark.size());
    return map;
}

PortMap readPortMap(const std::string &path) {
    MapText file = readMapText(path);
    // An unreadable file is parsed as empty text, so it yields neither entries nor problems, only
    // its reason.
    PortMap map = parsePortMap(path, file.unreadable.empty() ? file.text : std::string());
    map.present = file.present;
    map.unreadable = std::move(file.unreadable);
    return map;
}

bool isSimName(std::string_view device) {
    return device.size() == kSimDevice.size() &&
           std::equal(device.begin(), device.end(), kSimDevice.begin(), [](char a, char b) {
               // Only the device's letter is lowered, so kSimDevice must stay in small letters.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The pointer leads into map.entries: it is good only until that vector changes or the map is
// gone.
const MapEntry *findEntry(const PortMap &map, int port) {
    for (const MapEntry &e : map.entries)
        if (e.port == port)
            return &e;
    return nullptr;
}

const SkippedLine *findSkipped(const PortMap &map, int port) {
    for (const SkippedLine &s : map.skipped)
        if (s.port == port)
            return &s;
    return nullptr;
}

} // namespace tarvos
