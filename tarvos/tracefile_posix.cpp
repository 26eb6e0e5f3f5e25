// SPDX-License-Identifier: MIT
#include "tracefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarvos {

TraceFile::~TraceFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string TraceFile::pathFromEnvironment() {
    const char *path = std::getenv("TARVOS_TRACE");
    return path ? path : "";
}

bool TraceFile::open(const std::string &path, std::string &why) {
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting for one, and
    // a full pipe refuses a line instead of stalling the caller. Regular files ignore it.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                  0644);
    if (m_fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

bool TraceFile::isOpen() const {
    return m_fd >= 0;
}

bool TraceFile::append(std::string_view line, std::string &why) {
    for (;;) {
        // One write per line, so the file stays whole even if the program dies.
        const ssize_t n = ::write(m_fd, line.data(), line.size());
        if (n == static_cast<ssize_t>(line.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        why = n < 0 ? std::strerror(errno) : "short write";
        return false;
    }
}

} // namespace tarvos
