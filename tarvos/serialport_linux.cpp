// SPDX-License-Identifier: MIT
#include "serialport.h"

#include "baudrates.h"
#include "portdiagnosis.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace tarvos {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCloseDrain = std::chrono::milliseconds(500);

// Every rate the parser accepts has its case here; anything else is refused, never B0 (which
// would hang up the line).
std::optional<speed_t> speedFor(int baud) {
    switch (baud) {
#define TARVOS_SPEED(rate)                                                                         \
    case rate:                                                                                     \
        return B##rate;
        TARVOS_BAUD_RATES(TARVOS_SPEED)
#undef TARVOS_SPEED
    }
    return std::nullopt;
}

// The advice after the reason: what to do about it, in the terms of the setting that named
// the device.
std::string adviceFor(int error, const PortName &name) {
    if (error == EACCES || error == EPERM)
        return permissionAdvice(name.device);
    if (error == EBUSY || error == EWOULDBLOCK)
        return "close that program first";
    // For each adapter present, the command that maps it.
    std::string commands;
    for (const std::string &device : serialDevicesHere()) {
        commands += commands.empty() ? "to use an adapter here: " : " or ";
        commands += "tarvos-ports set " + std::to_string(name.port) + " " + device;
    }
    std::string advice;
    if (name.setting.empty())
        advice = commands.empty() ? "no USB serial adapter is plugged in; connect the board, "
                                    "then map it with tarvos-ports, or set " +
                                        name.variable + " to its device"
                                  : commands;
    else
        advice = "set " + name.setting + " to the board's serial device" +
                 (commands.empty() ? "" : "; " + commands);
    if (!name.maps.empty())
        advice += " (maps read: " + name.maps + ")";
    return advice;
}

// The kind of failure that an errno of the open stands for.
std::string_view kindOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case EIO: // a UART's device node with no UART behind it
        return failure::kAbsent;
    case EACCES:
    case EPERM:
        return failure::kDenied;
    case EBUSY:
        return failure::kBusy;
    case ENOTTY:
        return failure::kNotSerial;
    }
    return failure::kFailed;
}

void failOpen(const PortName &name, int error, const std::string &reason,
              const std::string &advice = {}, std::string_view detail = {}) {
    std::string group;
    if (error == EACCES || error == EPERM)
        detail = group = permissionGroup(name.device);
    reportOpenFailure(name, reason, advice.empty() ? adviceFor(error, name) : advice, kindOf(error),
                      detail);
}

// A USB adapter holds received bytes until its latency timer runs out (16 ms on an FTDI by
// default), once for each of a tick's exchanges; with ASYNC_LOW_LATENCY the driver drops it to
// 1 ms. Pseudo-terminals and drivers without serial settings answer ENOTTY or EINVAL; nothing
// else depends on it, so any failure leaves the port as it is. True when this call set it.
bool requestLowLatency(int fd) {
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) != 0 || (ss.flags & ASYNC_LOW_LATENCY))
        return false;
    ss.flags |= ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &ss) == 0;
}

void dropLowLatency(int fd) {
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) == 0) {
        ss.flags &= ~ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &ss);
    }
}

// A pseudo-terminal refused with EBUSY although no holder is seen: its exclusive flag outlives
// the program that set it (an earlier version of this library, a terminal program) for as long
// as the other end is open.
bool leftExclusive(const std::string &device) {
    struct stat st {};
    return ::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
           isPseudoTerminalSlave(st.st_rdev);
}

// The checks before the open, then the open itself: the descriptor, or -1 with the failure
// reported.
int openChecked(const PortName &name) {
    const std::string &device = name.device;
    // Checked before anything is opened: opening a FIFO or /dev/ptmx has effects of its own.
    if (const std::string why = whyNotSerial(device); !why.empty()) {
        struct stat st {};
        failOpen(name, ::stat(device.c_str(), &st) == 0 ? ENOTTY : ENOENT, why);
        return -1;
    }
    // A program that holds the device without a lock (a forgotten terminal program, a modem
    // manager probing it) would take every reply; Windows refuses a second opener too.
    if (const std::string holder = foreignHolder(device); !holder.empty()) {
        failOpen(name, EBUSY, "in use by another program: " + holder, {},
                 holder.substr(0, holder.rfind(" (process ")));
        return -1;
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY && leftExclusive(device))
            failOpen(name, error,
                     "held exclusively, by a program not to be seen here or by one "
                     "that ended without closing it",
                     "close that program, or restart the program at the "
                     "pseudo-terminal's other end (such as tiny13-sim)");
        else
            failOpen(name, error,
                     error == EBUSY ? "in use by another program" : std::strerror(error));
    }
    return fd;
}

// Why the line could not be set up.
struct LineFailure {
    int error = 0;
    const char *reason = nullptr;
};

// The termios set-up of an open port from `tio`, its attributes as they were: raw bytes, the
// frame and speed of `settings`, no flow control; then both buffers emptied.
std::optional<LineFailure> setUpLine(int fd, termios tio, const PortSettings &settings) {
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= (settings.dataBits == 7 ? CS7 : CS8) | CREAD | CLOCAL;
    if (settings.parity != 'N')
        tio.c_cflag |= PARENB | (settings.parity == 'O' ? PARODD : 0);
    if (settings.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // Reads wait in poll() with the library's own time-out and the descriptor is non-blocking,
    // so VMIN and VTIME never make read() wait; they are set only to a defined state.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    const auto speed = speedFor(settings.baud);
    if (!speed)
        return LineFailure{EINVAL, "unsupported line speed"};
    if (::cfsetispeed(&tio, *speed) != 0 || ::cfsetospeed(&tio, *speed) != 0 ||
        ::tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int error = errno;
        return LineFailure{error, std::strerror(error)};
    }
    ::tcflush(fd, TCIOFLUSH);
    return std::nullopt;
}

} // namespace

std::string defaultDevice(int port) {
    return "/dev/ttyS" + std::to_string(port - 1);
}

// "/dev/ttyS2" tells a user which port was tried when no setting named one.
bool failureShowsDefault() {
    return true;
}

bool SerialPort::isOpen() const {
    return m_fd >= 0;
}

SerialPort::~SerialPort() {
    close();
}

bool SerialPort::open(const PortSettings &settings) {
    close();
    const PortName name = nameFor(settings.port);
    const int fd = openChecked(name);
    if (fd < 0)
        return false;
    auto fail = [&](int error, const char *reason) {
        ::close(fd);
        failOpen(name, error, reason);
        return false;
    };

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail(ENOTTY, "not a serial device");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(EBUSY, "in use by another program");
    if (const auto failure = setUpLine(fd, tio, settings))
        return fail(failure->error, failure->reason);
    // Keeps other programs from opening the device while we hold it; set last, so that no
    // failure leaves it behind. The flag belongs to the terminal, not to our descriptor: a
    // real port drops it with its last descriptor, but a pseudo-terminal keeps it as long as
    // its other end is open, so after a crash every later opener but root would be refused.
    // There the lock and the holder scan keep the port ours.
    struct stat st {};
    m_exclusive =
        ::fstat(fd, &st) == 0 && !isPseudoTerminalSlave(st.st_rdev) && ::ioctl(fd, TIOCEXCL) == 0;

    m_fd = fd;
    startOpened(settings, name.device);
    m_lowLatencySet = requestLowLatency(fd);
    return true;
}

void SerialPort::drainOutput() {
    // On a USB adapter a drain is a control transfer even when nothing waits (ftdi_sio asks the
    // chip whether its transmitter is empty): with nothing sent since the last one, none is due.
    if (!m_sentSinceDrain)
        return;
    while (m_fd >= 0 && ::tcdrain(m_fd) != 0) {
        if (errno != EINTR) {
            closeLostDevice(std::strerror(errno));
            return;
        }
    }
    m_sentSinceDrain = false;
}

void SerialPort::pause(std::chrono::duration<double, std::milli> span) {
    std::this_thread::sleep_for(span);
}

void SerialPort::close() {
    if (m_fd < 0)
        return;
    // Let what was sent leave, but for a bounded time: output that cannot leave (a stalled
    // adapter) would make close() wait for the driver's closing time-out, so it is dropped.
    const auto deadline = Clock::now() + kCloseDrain;
    int queued = 0;
    while (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Only what is still queued is dropped: a flush with nothing queued would still discard
    // bytes on their way (a pseudo-terminal counts none queued while it passes them on).
    if (queued > 0)
        ::tcflush(m_fd, TCOFLUSH);
    if (m_lowLatencySet)
        dropLowLatency(m_fd);
    m_lowLatencySet = false;
    // Another holder (root passes the flag) would keep the terminal, and the flag with it.
    if (m_exclusive)
        ::ioctl(m_fd, TIOCNXCL);
    m_exclusive = false;
    ::close(m_fd);
    m_fd = -1;
    m_head = m_tail = 0;
}

void SerialPort::setModemLine(ModemLine line, bool on) {
    if (m_fd < 0)
        return;
    // Each modem-line call is a control transfer on a USB adapter: a line already at the level
    // asked for is left alone. The level is unknown after an open and after a failure.
    std::optional<bool> &known = line == ModemLine::Dtr ? m_dtr : m_rts;
    if (known == on)
        return;
    // A change of level comes after the bytes sent before it, on the wire too.
    drainOutput();
    if (m_fd < 0)
        return;
    known.reset();
    // ENOTTY and EINVAL: a device without modem lines, such as a pseudo-terminal; harmless, and
    // asking again would change nothing, so the level counts as set. Anything else (EIO of an
    // unplugged adapter) is a device that has gone.
    int bit = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
    if (::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 || errno == ENOTTY || errno == EINVAL)
        known = on;
    else
        closeLostDevice(std::strerror(errno));
}

void SerialPort::sendByte(std::uint8_t value) {
    // At least a second even with a short read time-out: at slow rates a driver whose buffer is
    // full frees room for one byte only as the line drains, and a dropped command byte would
    // shift every reply after it.
    const auto deadline = Clock::now() + std::max(m_timeout, std::chrono::milliseconds(1000));
    while (m_fd >= 0) {
        const ssize_t n = ::write(m_fd, &value, 1);
        if (n == 1) {
            m_sentSinceDrain = true;
            break;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            closeLostDevice(std::strerror(errno));
            return;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return; // the driver takes nothing: drop the byte rather than hang
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0 &&
            (p.revents & (POLLHUP | POLLERR))) {
            closeLostDevice("hang-up");
            return;
        }
    }
    // No drain here: on a USB adapter every drain is a control transfer and a poll of the
    // chip. Where the wire's timing matters (before DELAY, a modem-line change and CLOSECOM)
    // the output is drained there.
}

int SerialPort::readByte() {
    // The library's own buffer: one read() takes all that is waiting, so the bytes of a reply
    // cost one system call, not one each.
    if (m_head < m_tail)
        return m_buffer[m_head++];
    if (m_fd < 0)
        return -1;
    const auto deadline = Clock::now() + m_timeout;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0)
            left = std::chrono::milliseconds(0);
        pollfd p{m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0) {
            if (errno == EINTR)
                continue; // the deadline already counts the time waited
            closeLostDevice(std::strerror(errno));
            return -1;
        }
        if (r == 0)
            return -1;
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(m_fd, m_buffer.data(), m_buffer.size());
            if (n > 0) {
                m_head = 0;
                m_tail = static_cast<std::size_t>(n);
                return m_buffer[m_head++];
            }
            if (n == 0) {
                closeLostDevice("end of file");
                return -1;
            }
            if (errno == EAGAIN || errno == EINTR)
                continue;
            closeLostDevice(std::strerror(errno));
            return -1;
        }
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            closeLostDevice("hang-up");
            return -1;
        }
    }
}

void SerialPort::clearBuffer() {
    m_head = m_tail = 0;
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
}

} // namespace tarvos
