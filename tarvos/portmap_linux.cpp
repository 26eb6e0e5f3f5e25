// SPDX-License-Identifier: MIT
// The port map's files on Linux: the user's and the system's, read without waiting.
#include "portmap.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvos {
namespace {

// Finds the port map files on Linux and reads them without blocking on a special file.
// readMapsInOrder takes the paths from userMapPath and systemMapPath, which look at the
// environment first, and passes them to readPortMap, which comes back to readMapFile here for the
// text. readMapFile reports its outcome in the returned MapText: a reason in unreadable leaves the
// text empty. mapDevice and deviceRule tell the shared parser what a device may be.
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

} // namespace

std::optional<std::string> mapDevice(std::string_view written) {
    // Only the leading slash is tested; whether the device exists is not looked up.
    if (written.empty() || written.front() != '/')
        return std::nullopt;
    return std::string(written);
}

std::string_view deviceRule() {
    return "an absolute path or sim";
}

MapText readMapFile(const std::string &path) {
    MapText map;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        // ENOENT and ENOTDIR mean there is no map, so present stays false and no reason is given.
        // Other errors, such as EACCES, must be told, or a map that cannot be reached would pass
        // for a missing one.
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
    // O_NONBLOCK keeps the open from waiting if a FIFO has taken the file's place, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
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
    // The <= lets the loop go past the limit, which tells a file of exactly 1048576 bytes from a
    // larger one. At most one buffer is read beyond it.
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
        map.unreadable = tooLargeForAMap();
    if (map.unreadable.empty())
        map.text = std::move(text);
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
        // sysconf() gives -1 when it knows no limit; 16384 bytes are used then. The strings of
        // entry lie in this buffer, so home must copy the folder before it goes.
        std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
        passwd entry{};
        passwd *found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty())
        return {};
    return home + "/.config/tarvos/ports";
}

std::string systemMapPath() {
    // An empty variable counts as unset; a relative path is taken as it is.
    if (const char *path = std::getenv("TARVOS_SYSTEM_PORTS"); path && *path)
        return path;
    return "/etc/tarvos/ports";
}

std::vector<PortMap> readMapsInOrder() {
    std::vector<PortMap> maps;
    // The order is the precedence. A missing file still adds a map, with present false; only an
    // empty path adds none.
    for (const std::string &path : {userMapPath(), systemMapPath()})
        if (!path.empty())
            maps.push_back(readPortMap(path));
    return maps;
}

} // namespace tarvos
