// SPDX-License-Identifier: MIT
#include "tracefile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvos {

namespace {

// The standard streams by the names a user gives them; they are links by nature, to whatever
// the streams are (a terminal, a pipe, a file).
bool isStandardStream(const std::string &path) {
    for (const char *name : {"/dev/stdout", "/dev/stderr", "/dev/fd/1", "/dev/fd/2",
                             "/proc/self/fd/1", "/proc/self/fd/2"})
        if (path == name)
            return true;
    return false;
}

// Why `path` may not take the trace, found before anything is opened (opening a serial line
// raises its modem lines; the trace's text would reach the board as commands). Empty when it
// may be opened: a regular file, a FIFO, a standard stream, or nothing yet.
std::string whyNotTraceFile(const std::string &path) {
    if (isStandardStream(path))
        return {};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {}; // created by the open, or its error told by it
    // Not followed, for root above all: a link that another user planted where the trace is
    // to go would make root append to the file it names, or create it.
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link; name the file itself";
    if (S_ISCHR(st.st_mode))
        return "is a character device; a trace goes to a file, a FIFO, /dev/stdout or "
               "/dev/stderr";
    if (S_ISBLK(st.st_mode))
        return "is a block device; a trace goes to a file, a FIFO, /dev/stdout or /dev/stderr";
    return {};
}

} // namespace

TraceFile::~TraceFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string TraceFile::pathFromEnvironment() {
    const char *path = std::getenv("TARVOS_TRACE");
    return path ? path : "";
}

bool TraceFile::open(const std::string &path, std::string &why) {
    why = whyNotTraceFile(path);
    if (!why.empty())
        return false;
    // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting for one, and
    // a full pipe refuses a line instead of stalling the caller. Regular files ignore it.
    // O_NOFOLLOW: a link put there after the check is refused all the same.
    const int follow = isStandardStream(path) ? 0 : O_NOFOLLOW;
    m_fd = ::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | follow, 0644);
    if (m_fd < 0) {
        why = errno == ELOOP ? "is a symbolic link; name the file itself" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) ||
                                     S_ISSOCK(st.st_mode) || isStandardStream(path))) {
        why = "is no file, FIFO or standard stream";
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // Only a pipe, FIFO or socket raises SIGPIPE, when its reader leaves.
    m_mayRaiseSigpipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    return true;
}

bool TraceFile::isOpen() const {
    return m_fd >= 0;
}

long TraceFile::writeLine(std::string_view line) {
    if (!m_mayRaiseSigpipe)
        return ::write(m_fd, line.data(), line.size());
    // A write to a pipe whose reader has gone raises SIGPIPE, which ends the host by default.
    // Its disposition is the host's: instead of ignoring the signal for the whole process, it
    // is blocked in this thread for the one write (the kernel sends it to the writing thread)
    // and, when the write raised it, taken back, so that EPIPE is all that remains. A SIGPIPE
    // that was pending before is the host's and stays. MSG_NOSIGNAL would do it for sockets
    // only, not for pipes and FIFOs.
    sigset_t pipeOnly, saved, pending;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &saved);
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t n = ::write(m_fd, line.data(), line.size());
    const int error = errno;
    if (n < 0 && error == EPIPE && !alreadyPending) {
        const timespec none{0, 0};
        while (::sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    errno = error;
    return n;
}

bool TraceFile::append(std::string_view line, std::string &why) {
    for (;;) {
        // One write per line, so the file stays whole even if the program dies.
        const ssize_t n = writeLine(line);
        if (n == static_cast<ssize_t>(line.size()))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        why = n < 0 ? std::strerror(errno) : "short write";
        // A full pipe loses this line only; anything else (a reader that has gone, a full
        // disk) ends the trace.
        if (!(n < 0 && errno == EAGAIN)) {
            ::close(m_fd);
            m_fd = -1;
        }
        return false;
    }
}

} // namespace tarvos
