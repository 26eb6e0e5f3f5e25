// SPDX-License-Identifier: MIT
#pragma once

// A pseudo-terminal whose master side a test holds, standing in for the board's end.

#include <QByteArray>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <termios.h>
#include <unistd.h>

// Collects what arrives on `fd` until `count` bytes are in or nothing comes for `quiet`.
inline QByteArray readFrom(int fd, int count,
                           std::chrono::milliseconds quiet = std::chrono::milliseconds(500)) {
    QByteArray got;
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0 || !(p.revents & POLLIN))
            break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

// Raw both ways: nothing echoed, no byte translated.
inline void makeRaw(int fd) {
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
}

// Opens a terminal device as a program of the board's side would: raw, blocking.
inline int openRawDevice(const std::string &device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0)
        makeRaw(fd);
    return fd;
}

class Pty {
public:
    Pty() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slave = ::ptsname(m_master);
        makeRaw(m_master);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    ~Pty() { closeMaster(); }

    bool ok() const { return m_master >= 0 && !m_slave.empty(); }
    const std::string &slave() const { return m_slave; }
    void closeMaster() {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    void write(const QByteArray &bytes) {
        [[maybe_unused]] auto n = ::write(m_master, bytes.constData(), bytes.size());
    }
    QByteArray read(int count, std::chrono::milliseconds quiet = std::chrono::milliseconds(500)) {
        return readFrom(m_master, count, quiet);
    }

private:
    int m_master = -1;
    std::string m_slave;
};
