// SPDX-License-Identifier: MIT
#include "portdiagnosis.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <glob.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tarvos {

// Examines a device path without opening it and returns text: why it is unfit, who holds it, or
// how to get access to it. The functions share no state. Each one that takes a path calls stat()
// on it afresh, so the answers of two calls may differ if the device changes in between. An empty
// answer about fitness or holders means that nothing was found, not that an open will succeed.
std::string whyNotSerial(const std::string &device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        // stat() follows links and lstat() does not, so ENOENT from the first and success from the
        // second means a link whose target does not exist.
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
    // /dev/ptmx (and /dev/pts/ptmx) makes a new pseudo-terminal on every open.
    if (major(st.st_rdev) == 5 && minor(st.st_rdev) == 2)
        return "is the pseudo-terminal multiplexer, not a serial port";
    return {};
}

// Walks the all-digit folders of /proc except the caller's own and stops at the first process that
// has the device open; further holders are not reported.
std::string foreignHolder(const std::string &device) {
    struct stat dev {};
    if (::stat(device.c_str(), &dev) != 0 || !S_ISCHR(dev.st_mode))
        return {};
    const std::string self = std::to_string(::getpid());
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return {};
    std::string holder;
    while (const dirent *p = ::readdir(proc)) {
        const std::string pid = p->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        const std::string fds = "/proc/" + pid + "/fd";
        DIR *dir = ::opendir(fds.c_str());
        if (!dir)
            continue; // another user's process: not to be seen
        while (const dirent *f = ::readdir(dir)) {
            struct stat st {};
            if (f->d_name[0] == '.' || ::stat((fds + "/" + f->d_name).c_str(), &st) != 0)
                continue;
            // st_rdev is the number of the device that a node stands for, so an open through a
            // link or another node matches too.
            if (S_ISCHR(st.st_mode) && st.st_rdev == dev.st_rdev) {
                std::string name;
                std::ifstream("/proc/" + pid + "/comm") >> name;
                holder = (name.empty() ? "a program" : name) + " (process " + pid + ")";
                // Leaves only the descriptor loop, so dir and then proc are still closed.
                break;
            }
        }
        ::closedir(dir);
        if (!holder.empty())
            break;
    }
    ::closedir(proc);
    return holder;
}

// Mode 0660 leads to the group's name, if it has one; with 0640 or 0620 the group lacks one of the
// two rights and the advice names the owner.
std::string permissionAdvice(const std::string &device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0)
        return "ask an administrator for access to it";
    // Joining the group helps only when the group may read and write the device.
    if ((st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP)) {
        if (const struct group *gr = ::getgrgid(st.st_gid)) {
            const std::string name = gr->gr_name;
            return "add your user to the group '" + name + "' (sudo usermod -aG " + name +
                   " $USER) and log in again";
        }
    }
    std::string owner = "its owner";
    if (const struct passwd *pw = ::getpwuid(st.st_uid))
        owner += std::string(" '") + pw->pw_name + "'";
    return "only " + owner + " may open it; a udev rule or an administrator must change that";
}

std::vector<std::string> serialDevicesHere() {
    std::vector<std::string> list;
    for (const char *pattern : {"/dev/ttyUSB*", "/dev/ttyACM*", "/dev/ttyAMA*", "/dev/rfcomm*"}) {
        glob_t g{};
        // No match gives a nonzero return and adds nothing to the list.
        if (::glob(pattern, 0, nullptr, &g) == 0) {
            for (std::size_t i = 0; i < g.gl_pathc; ++i)
                list.emplace_back(g.gl_pathv[i]);
        }
        ::globfree(&g);
    }
    return list;
}

} // namespace tarvos
