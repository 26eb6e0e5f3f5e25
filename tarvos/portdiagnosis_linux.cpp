// SPDX-License-Identifier: MIT
#include "portdiagnosis.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tarvos {

namespace {

// The last part of a path: "ttyS0" of "../../devices/pnp0/00:00/tty/ttyS0".
std::string lastPart(const std::string &path) {
    return path.substr(path.find_last_of('/') + 1);
}

std::string linkTarget(const std::string &link) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
    return n > 0 && n < static_cast<ssize_t>(sizeof target) ? std::string(target, n)
                                                            : std::string();
}

// The same for a device number: whether it is a terminal, and which.
std::string whyNotSerialTerminal(dev_t device) {
    const unsigned int number = major(device);
    const unsigned int minorNumber = minor(device);
    // /dev/ptmx (and /dev/pts/ptmx) makes a new pseudo-terminal on every open.
    if (number == 5 && minorNumber == 2)
        return "is the pseudo-terminal multiplexer, not a serial port";
    if (number == 5 && minorNumber == 0)
        return "is the calling program's own terminal (/dev/tty), not a serial port";
    if (number == 5 && minorNumber == 1)
        return "is the system console, not a serial port";
    if (number == 4 && minorNumber < 64)
        return "is a virtual console, not a serial port";
    if (isPseudoTerminalSlave(device))
        return {};
    const std::string sys =
        "/sys/dev/char/" + std::to_string(number) + ":" + std::to_string(minorNumber);
    const std::string target = linkTarget(sys);
    if (target.empty()) {
        // Without sysfs (a bare container) nothing can be told here; the open decides.
        struct stat dir {};
        return ::stat("/sys/dev/char", &dir) == 0 ? "is not a serial device" : "";
    }
    if (!linkTarget(sys + "/subsystem").ends_with("/class/tty"))
        return "is not a serial device";
    const std::string name = lastPart(target);
    for (const std::string &console : kernelConsoles())
        if (console == name)
            return kKernelConsoleReason;
    return {};
}

} // namespace

bool isPseudoTerminalSlave(dev_t device) {
    return major(device) >= 136 && major(device) <= 143;
}

std::vector<std::string> kernelConsoles(const std::string &active) {
    std::vector<std::string> names;
    std::ifstream in(active);
    for (std::string name; in >> name;)
        names.push_back(name);
    return names;
}

std::string whyNotSerial(const std::string &device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT)
            return ::lstat(device.c_str(), &link) == 0 ? "is a link that names nothing"
                                                       : "names nothing";
        if (error == ENOTDIR)
            return "names nothing";
        return {}; // EACCES and the like: the open says it with its advice
    }
    if (S_ISDIR(st.st_mode))
        return "is a directory";
    if (S_ISSOCK(st.st_mode))
        return "is a socket";
    if (S_ISFIFO(st.st_mode))
        return "is a FIFO";
    if (S_ISREG(st.st_mode))
        return "is a regular file, not a serial device";
    if (!S_ISCHR(st.st_mode))
        return "is not a serial device";
    return whyNotSerialTerminal(st.st_rdev);
}

std::string foreignHolder(const std::string &device) {
    struct stat dev {};
    if (::stat(device.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode))
        return {};
    // The name a holder's descriptor shows for the device itself, links resolved.
    std::string own = device;
    if (char *real = ::realpath(device.c_str(), nullptr)) {
        own = real;
        std::free(real);
    }
    const std::string self = std::to_string(::getpid());
    namespace fs = std::filesystem;
    // Directory entries are read, never stat()ed; a process that ends while it is read ends
    // its own list, not the scan.
    std::error_code ec;
    for (fs::directory_iterator p("/proc", ec), end; !ec && p != end; p.increment(ec)) {
        const std::string pid = p->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        // A busy desktop holds tens of thousands of descriptors: these are read with readdir()
        // and readlinkat() on the folder's own descriptor, so that no path is built, parsed or
        // walked for each (a directory_iterator here makes the scan a fifth slower).
        DIR *dir = ::opendir((p->path() / "fd").c_str());
        if (!dir)
            continue; // another user's process: not to be seen
        while (const dirent *f = ::readdir(dir)) {
            if (f->d_name[0] == '.')
                continue;
            // Only the link is read, never its target: a stat() through it would enter the
            // target's file system, and one file on a stuck FUSE or NFS mount blocks it for
            // good. Only names under /dev can be the device under another name.
            char target[PATH_MAX];
            const ssize_t n = ::readlinkat(::dirfd(dir), f->d_name, target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = '\0';
            const std::string_view name(target, static_cast<std::size_t>(n));
            struct stat st {};
            if (name == own || (name.starts_with("/dev/") && ::stat(target, &st) == 0 &&
                                S_ISCHR(st.st_mode) && st.st_rdev == dev.st_rdev)) {
                std::string comm;
                ::closedir(dir);
                std::ifstream in(p->path() / "comm");
                std::getline(in, comm); // a name may have blanks: "Web Content"
                return (comm.empty() ? "a program" : comm) + " (process " + pid + ")";
            }
        }
        ::closedir(dir);
    }
    return {};
}

std::string permissionGroup(const std::string &device) {
    struct stat st {};
    // Joining the group helps only when the group may read and write the device.
    if (::stat(device.c_str(), &st) == 0 && (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP))
        if (const struct group *gr = ::getgrgid(st.st_gid))
            return gr->gr_name;
    return {};
}

std::string permissionAdvice(const std::string &device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0)
        return "ask an administrator for access to it";
    if (const std::string name = permissionGroup(device); !name.empty())
        return "add your user to the group '" + name + "' (sudo usermod -aG " + name +
               " $USER) and log in again";
    std::string owner = "its owner";
    if (const struct passwd *pw = ::getpwuid(st.st_uid))
        owner += std::string(" '") + pw->pw_name + "'";
    return "only " + owner + " may open it; a udev rule or an administrator must change that";
}

bool isAdapterName(std::string_view name) {
    for (const std::string_view prefix : kAdapterNamePrefixes)
        if (name.starts_with(prefix))
            return true;
    return false;
}

std::vector<std::string> serialDevicesHere() {
    std::vector<std::string> list;
    for (const std::string_view prefix : kAdapterNamePrefixes) {
        const std::string pattern = "/dev/" + std::string(prefix) + "*";
        glob_t g{};
        if (::glob(pattern.c_str(), 0, nullptr, &g) == 0) {
            for (std::size_t i = 0; i < g.gl_pathc; ++i)
                list.emplace_back(g.gl_pathv[i]);
        }
        ::globfree(&g);
    }
    return list;
}

} // namespace tarvos
