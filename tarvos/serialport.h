// SPDX-License-Identifier: MIT
#pragma once

// The library's one serial port: the device a COM name stands for, and the port itself on the
// system's backend.

#include "safetext.h"
#include "settings.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvos {

using safetext::oneLine;
using safetext::quoted;

// The device that COM<n> names, and the setting that named it.
struct PortName {
    int port = 0;
    std::string device;
    std::string variable; // TARVOS_COM<n>
    std::string setting;  // what named it: TARVOS_COM<n>, or "map:line"; empty for the default
    std::string maps;     // the maps read, when no variable was set
    // A map's line for this port that was skipped as bad, "map:line: why"; the port is then not
    // opened (device is empty), so it never falls to another map or the default.
    std::string skipped;
    std::string skippedAt; // "map:line"
};

// The kinds of failure that LASTREASON names; tarvos.h says what each means.
namespace failure {
inline constexpr std::string_view kNumber = "number";
inline constexpr std::string_view kSetting = "setting";
inline constexpr std::string_view kAbsent = "absent";
inline constexpr std::string_view kBusy = "busy";
inline constexpr std::string_view kDenied = "denied";
inline constexpr std::string_view kNotSerial = "notserial";
inline constexpr std::string_view kMapLine = "mapline";
inline constexpr std::string_view kSim = "sim";
inline constexpr std::string_view kFailed = "failed";
} // namespace failure

// Why the last open failed, in one line: written to standard error with "tarvos: " in front,
// and kept for LASTERROR until the next open, with its kind and detail for LASTREASON. Both
// are made one line of valid UTF-8 first (oneLine), whatever reached them.
void tellFailure(const std::string &reason, std::string_view kind, std::string_view detail = {});
const std::string &lastFailure();
const std::string &lastFailureKind();
void forgetFailure();

// The failure of an open, in the same words on every system:
//   "cannot open COM3 (<device>, <what named it>): <reason>; <advice>"
// The reason and the advice are the system's.
void reportOpenFailure(const PortName &name, const std::string &reason, const std::string &advice,
                       std::string_view kind, std::string_view detail = {});

// When a map's line for the port was skipped (name.skipped), says so as the open's failure and
// gives true.
bool reportSkippedLine(const PortName &name);

// Per system, in its backend file: the device that COM<port> names when nothing else does
// (/dev/ttyS<port-1>, \\.\COM<port>), and whether a failure shows that default.
std::string defaultDevice(int port);
bool failureShowsDefault();

enum class ModemLine { Dtr, Rts };

// One serial device, opened through termios (serialport_linux.cpp) or Win32
// (serialport_win.cpp). Every operation is harmless while closed.
class SerialPort {
public:
    SerialPort() = default;
    SerialPort(const SerialPort &) = delete;
    SerialPort &operator=(const SerialPort &) = delete;
    ~SerialPort();

    // Opens the device that settings.port names; on failure writes one line to stderr.
    bool open(const PortSettings &settings);
    void close();
    bool isOpen() const;

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setDtr(bool on);
    void setRts(bool on);
    // Hands the byte to the driver; it does not wait for the wire.
    void sendByte(std::uint8_t value);
    // Waits until everything sent has left the driver.
    void drainOutput();
    // The pause of DELAY, as precise as the system's sleep allows.
    static void pause(std::chrono::duration<double, std::milli> span);
    // The next byte, or -1 when none arrives within the time-out or the port is closed.
    int readByte();
    void clearBuffer();

    // The device that COM<port> names, first match winning: $TARVOS_COM<port>, then the maps
    // in their order (readMapsInOrder), else the system's default.
    static PortName nameFor(int port);

private:
    // The state of a port just opened, on every system: nothing buffered, the modem lines'
    // levels unknown, nothing sent.
    void startOpened(const PortSettings &settings, const std::string &device);
    void setModemLine(ModemLine line, bool on);
    // The device has gone (unplugged, hung up): say so and close it, so later calls return at
    // once.
    void closeLostDevice(const char *why);

#ifdef _WIN32
    void *m_handle = nullptr; // a HANDLE; null while closed
#else
    int m_fd = -1;
    bool m_lowLatencySet = false; // set by this open, so to be cleared at close
    bool m_exclusive = false;     // TIOCEXCL set by this open
#endif
    int m_port = 0;
    std::string m_device;
    std::chrono::milliseconds m_timeout{1000};
    std::optional<bool> m_dtr; // the level last set; empty while unknown
    std::optional<bool> m_rts;
    bool m_sentSinceDrain = false; // bytes handed to the driver since the output last drained
    std::array<std::uint8_t, 256> m_buffer{};
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
};

} // namespace tarvos
