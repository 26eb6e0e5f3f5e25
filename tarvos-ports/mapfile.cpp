// SPDX-License-Identifier: MIT
#include "mapfile.h"

#include "portmap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool rewriteMapEntry(const std::string &path, int port, const std::string &device,
                     std::string &error) {
    std::vector<std::string> lines;
    mode_t mode = 0644;
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            mode = st.st_mode & 07777;
    }
    const std::string mapping = "COM" + std::to_string(port) + " = " + device;
    std::vector<std::string> out;
    bool placed = device.empty();
    for (const std::string &line : lines) {
        std::string problem;
        const auto entry = tarvos::parseMapLine(line, problem);
        if (entry && entry->port == port) {
            // The first mapping of this port becomes the new one; any later one goes.
            if (!placed)
                out.push_back(mapping);
            placed = true;
            continue;
        }
        out.push_back(line);
    }
    if (!placed)
        out.push_back(mapping);

    const std::filesystem::path target(path);
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    const std::string temporary = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    for (const std::string &line : out)
        text += line + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = ::fsync(fd) == 0 && ok;
    const int savedErrno = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(ok ? errno : savedErrno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
