// SPDX-License-Identifier: MIT
#include "portmap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tarvos {
namespace {

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

} // namespace

std::optional<int> parsePortNumber(std::string_view text) {
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 255)
        return std::nullopt;
    return value;
}

std::optional<MapEntry> parseMapLine(std::string_view raw, std::string &problem) {
    problem.clear();
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#')
        return std::nullopt;
    const auto equals = line.find('=');
    const std::string_view name = trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos || !name.starts_with("COM")) {
        problem = "not of the form COM<n> = <device>";
        return std::nullopt;
    }
    const auto port = parsePortNumber(name.substr(3));
    if (!port) {
        problem = "\"" + std::string(name) + "\" is not COM1 to COM255";
        return std::nullopt;
    }
    const std::string_view device = trimmed(line.substr(equals + 1));
    if (device.empty() || (device.front() != '/' && device != kSimDevice)) {
        problem = "the device of " + std::string(name) + " must be an absolute path";
        return std::nullopt;
    }
    return MapEntry{*port, std::string(device), 0};
}

PortMap readPortMap(const std::string &path) {
    PortMap map;
    map.path = path;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        map.present = true;
        map.unreadable = "is a directory";
        return map;
    }
    std::ifstream in(path);
    if (!in) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
            map.present = true;
            map.unreadable = std::strerror(error);
        }
        return map;
    }
    map.present = true;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string problem;
        auto entry = parseMapLine(line, problem);
        if (entry) {
            if (const MapEntry *first = findEntry(map, entry->port)) {
                problem = "COM" + std::to_string(entry->port) + " is mapped already on line " +
                          std::to_string(first->line);
            } else {
                entry->line = number;
                map.entries.push_back(*entry);
            }
        }
        if (!problem.empty())
            map.problems.push_back(path + ":" + std::to_string(number) + ": " + problem);
    }
    if (in.bad())
        map.unreadable = std::strerror(errno);
    return map;
}

std::string userMapPath() {
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/tarvos/ports";
    if (const char *home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/tarvos/ports";
    return {};
}

std::string systemMapPath() {
    if (const char *path = std::getenv("TARVOS_SYSTEM_PORTS"); path && *path)
        return path;
    return "/etc/tarvos/ports";
}

const MapEntry *findEntry(const PortMap &map, int port) {
    for (const MapEntry &e : map.entries)
        if (e.port == port)
            return &e;
    return nullptr;
}

} // namespace tarvos
