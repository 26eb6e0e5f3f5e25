// SPDX-License-Identifier: MIT
#include "portmap.h"

#include "safetext.h"
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarvos {
namespace {

// Turns the text of a port map into entries and works out where the map files lie. readPortMap()
// takes the whole text from readMapText(), which refuses what is not a regular file of bounded
// size, and hands it line by line to parseMapLine(). Good lines become entries; bad ones become
// messages and, when their port can be read, skipped lines for findSkipped(). Nothing is kept
// between calls, and the pointers that findEntry() and findSkipped() return point into the
// caller's map.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

#ifndef _WIN32
std::string notAFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a directory";
    if (S_ISFIFO(mode))
        return "is a FIFO, not a file";
    if (S_ISCHR(mode))
        return "is a character device, not a file";
    if (S_ISBLK(mode))
        return "is a block device, not a file";
    if (S_ISSOCK(mode))
        return "is a socket, not a file";
    return "is not a regular file";
}
#endif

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
    // Without an equals sign, substr() takes the whole line as the name; the check for the form
    // comes further down.
    const std::string_view name = trimmed(line.substr(0, equals));
    const int number = name.starts_with("COM") ? parsePortNumber(name.substr(3)).value_or(0) : 0;
    // Set before the checks below, so that a line refused for its device still tells its port.
    // Without an equals sign it stays 0: a bare "COM3" counts as meant for no port.
    if (equals != std::string_view::npos)
        port = number;
    // A NUL would cut the device name short where the system reads it; other control
    // characters have no place in a path and would reach a terminal with the messages.
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass, so UTF-8 paths are allowed. An escape byte, 0x1b, is told as
        // \x1b: the high half gives 1, the low half b.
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
        // "/dev/a#b" stays whole, while "/dev/a #b" is cut to "/dev/a ". With only a comment after
        // the equals sign, as in "COM3 = # x", the device ends up empty and is refused below.
        if (device[i] == '#' && (device[i - 1] == ' ' || device[i - 1] == '\t')) {
            device = device.substr(0, i);
            break;
        }
    }
    device = trimmed(device);
    // Any spelling of the name is stored as kSimDevice. The line number stays 0 here;
    // readPortMap() fills it in.
    if (isSimName(device))
        return MapEntry{number, std::string(kSimDevice), 0};
    if (device.empty() || device.front() != '/') {
        problem = "the device of " + std::string(name) + " must be an absolute path or sim";
        return std::nullopt;
    }
    return MapEntry{number, std::string(device), 0};
}

#ifndef _WIN32
MapText readMapText(const std::string &path) {
    MapText map;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        // Only these two errors mean that there is no file. Any other, such as EACCES, is reported
        // as a map that is present but unreadable.
        if (error != ENOENT && error != ENOTDIR) {
            map.present = true;
            map.unreadable = std::strerror(error);
        }
        return map;
    }
    map.present = true;
    // Checked before opening: opening a terminal or a FIFO has effects of its own, and a
    // FIFO without a writer would block.
    if (!S_ISREG(st.st_mode)) {
        map.unreadable = notAFile(st.st_mode);
        return map;
    }
    // O_NONBLOCK keeps the open from waiting if a FIFO has taken the file's place since stat(),
    // and O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        map.unreadable = std::strerror(errno);
        return map;
    }
    // It may have been replaced between the two looks.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        map.unreadable = notAFile(st.st_mode);
        ::close(fd);
        return map;
    }
    std::string text;
    char buffer[16384];
    // Reading goes on until the text is over the limit, which tells a file of exactly kMaxMapBytes
    // (accepted) from a larger one. At most one buffer more than the limit is held.
    while (text.size() <= kMaxMapBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            map.unreadable = std::strerror(errno);
            break;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (map.unreadable.empty() && text.size() > kMaxMapBytes)
        map.unreadable = "is larger than a map can be (" + std::to_string(kMaxMapBytes) + " bytes)";
    // After a read error or an oversized file the part already read is dropped, so a map is never
    // used in part.
    if (!map.unreadable.empty())
        return map;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first line, which would then not start with
    // COM or #.
    if (std::string_view(text).starts_with(kByteOrderMark))
        text.erase(0, kByteOrderMark.size());
    map.text = std::move(text);
    return map;
}

PortMap readPortMap(const std::string &path) {
    PortMap map;
    map.path = path;
    MapText file = readMapText(path);
    map.present = file.present;
    map.unreadable = std::move(file.unreadable);
    if (!map.unreadable.empty())
        return map;
    std::string_view rest = file.text;
    int last = 0;
    std::size_t untold = 0;
    // Counts blank lines and comments too, so the numbers match those an editor shows. A final
    // newline adds no line.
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
            // The first mapping wins. A repeated one is reported as a problem but does not go into
            // skipped, since its port has an entry.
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
        // With 25 bad lines, 20 are told in full and one more message counts the other 5 and names
        // the last one's line.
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

std::string userMapPath() {
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::string(config) + "/tarvos/ports";
    std::string home;
    if (const char *variable = std::getenv("HOME"); variable && *variable == '/') {
        home = variable;
    } else {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf() gives -1 when the system sets no fixed limit, hence the fallback size.
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd *found = nullptr;
        // A user without an entry also gives 0, with found left null. pw_dir points into buffer,
        // so it is copied to home before buffer goes.
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty())
        return {};
    return home + "/.config/tarvos/ports";
}

std::string systemMapPath() {
    // An empty value counts as unset; unlike the user's path, a relative one is taken as it is.
    if (const char *path = std::getenv("TARVOS_SYSTEM_PORTS"); path && *path)
        return path;
    return "/etc/tarvos/ports";
}
#endif

bool isSimName(std::string_view device) {
    // The sizes are compared first because std::equal() reads as many characters of kSimDevice as
    // device has. Only device is lowered, so kSimDevice must be lower case.
    return device.size() == kSimDevice.size() &&
           std::equal(device.begin(), device.end(), kSimDevice.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The pointer holds only until the map's entries change or the map goes.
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
