// SPDX-License-Identifier: MIT
#include "simulator.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Where the symbolic link `path` points; empty when it is no link.
std::string linkTarget(const std::string &path) {
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
}

} // namespace

Simulator::Simulator(const Options &options)
    : m_options(options), m_model(options.model), m_protocol(m_model, options.faults) {
    if (options.baud > 0)
        // 8N1: a start bit, eight data bits and a stop bit for every byte.
        m_byteTime = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(10.0 / options.baud));
}

Simulator::~Simulator() {
    // Only a link this process made, and only while it still points at this device: another
    // simulator may have taken the name over since.
    if (m_linkMade && linkTarget(m_options.linkPath) == m_device)
        ::unlink(m_options.linkPath.c_str());
    if (m_master >= 0)
        ::close(m_master);
    if (m_log)
        std::fclose(m_log);
}

bool Simulator::start() {
    // The default 50 us of timer slack per sleep would stretch every paced byte.
    ::prctl(PR_SET_TIMERSLACK, 1UL);
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        std::fprintf(stderr, "tiny13-sim: cannot open a pseudo-terminal: %s\n",
                     std::strerror(errno));
        return false;
    }
    m_device = ::ptsname(m_master);
    // Raw both ways: nothing echoed, no byte translated.
    termios tio{};
    ::tcgetattr(m_master, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_master, TCSANOW, &tio);

    if (!m_options.logPath.empty()) {
        m_log = std::fopen(m_options.logPath.c_str(), "ae");
        if (!m_log) {
            std::fprintf(stderr, "tiny13-sim: cannot write the log %s: %s\n",
                         m_options.logPath.c_str(), std::strerror(errno));
            return false;
        }
    }
    if (!m_options.linkPath.empty() && !makeLink())
        return false;
    log("device %s", m_device.c_str());
    return true;
}

bool Simulator::makeLink() {
    const std::string &path = m_options.linkPath;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Replace only what an earlier simulator left: a link that dangles or that points at a
        // pseudo-terminal. Anything else is someone else's.
        const std::string old = linkTarget(path);
        struct stat target {};
        const bool dangles = ::stat(path.c_str(), &target) != 0;
        if (!S_ISLNK(st.st_mode) || (!dangles && !old.starts_with("/dev/pts/"))) {
            std::fprintf(stderr,
                         "tiny13-sim: %s exists and is not a link to a pseudo-terminal; not "
                         "replacing it\n",
                         path.c_str());
            return false;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(m_device.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "tiny13-sim: cannot create the link %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    m_linkMade = true;
    return true;
}

void Simulator::log(const char *format, ...) {
    if (!m_log)
        return;
    char event[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(event, sizeof event, format, args);
    va_end(args);
    // Flushed when the line falls quiet (in run), not for every byte.
    std::fputs(logline::format(Clock::now(), event).c_str(), m_log);
}

void Simulator::send(std::uint8_t byte) {
    // The byte crosses the line right after the one before it, or when the reply starts.
    m_txFree = std::max(m_txFree, m_replyStart) + m_byteTime;
    if (m_options.latency.count() > 0) {
        // The adapter passes on what has crossed the line at its next timer tick.
        const auto period = std::chrono::duration_cast<Clock::duration>(m_options.latency);
        waitUntil(m_epoch + ((m_txFree - m_epoch) / period + 1) * period);
    } else if (m_byteTime.count() > 0) {
        waitUntil(m_txFree);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::write(m_master, &byte, 1) == 1) {
            log("out 0x%02x", byte);
            return;
        }
        if (errno != EAGAIN && errno != EINTR)
            break;
        std::this_thread::sleep_for(1ms);
    }
    log("out 0x%02x lost", byte);
}

void Simulator::waitUntil(Clock::time_point at) const {
    if (!m_options.spin) {
        std::this_thread::sleep_until(at);
        return;
    }
    while (Clock::now() < at) {
    }
}

void Simulator::handle(std::uint8_t byte, Clock::time_point arrived) {
    if (m_byteTime.count() > 0) {
        // The byte is whole only once its ten bits have crossed the line.
        m_rxFree = std::max(m_rxFree, arrived) + m_byteTime;
        waitUntil(m_rxFree);
    }
    log("in 0x%02x", byte);
    std::string note;
    const auto replyBytes = m_protocol.receive(byte, Clock::now() - m_epoch, note);
    if (!note.empty())
        log("%s", note.c_str());
    m_replyStart = Clock::now();
    for (std::uint8_t b : replyBytes)
        send(b);
}

void Simulator::run(const volatile std::sig_atomic_t &stop) {
    while (!stop) {
        pollfd p{m_master, POLLIN, 0};
        if (m_log)
            std::fflush(m_log);
        const int r = ::poll(&p, 1, 100);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "tiny13-sim: poll: %s\n", std::strerror(errno));
            return;
        }
        if (r > 0 && (p.revents & POLLIN)) {
            std::uint8_t buf[64];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n > 0) {
                if (!m_peerOpen) {
                    m_peerOpen = true;
                    log("open");
                }
                const auto arrived = Clock::now();
                for (ssize_t i = 0; i < n && !stop; ++i)
                    handle(buf[i], arrived);
                continue;
            }
        }
        if (r > 0 && (p.revents & POLLHUP)) {
            // No one holds the other side: wait for the next open without spinning.
            if (m_peerOpen) {
                m_peerOpen = false;
                log("hangup");
            }
            std::this_thread::sleep_for(10ms);
            continue;
        }
        if (!m_peerOpen && r >= 0 && !(p.revents & POLLHUP)) {
            m_peerOpen = true;
            log("open");
        }
    }
}
