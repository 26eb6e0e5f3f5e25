// SPDX-License-Identifier: MIT
// The Win32 backend of the serial library.
#include "serialport.h"

#include "portmap.h"
#include "wintext.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace tarvos {
namespace {

using wintext::systemMessage;

using Clock = std::chrono::steady_clock;
constexpr auto kCloseDrain = std::chrono::milliseconds(500);
constexpr DWORD kMinWriteTimeoutMs = 1000;

HANDLE handleOf(void *h) {
    return static_cast<HANDLE>(h);
}

std::string adviceFor(DWORD error, const PortName &name) {
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        return "close the program that holds it (a terminal program, another panel) first";
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        const std::string port = std::to_string(name.port);
        std::string advice = "connect the board; the Device Manager shows its COM number under "
                             "\"Ports (COM & LPT)\", as tarvos-ports list does";
        advice += name.setting.empty() ? "; type that number, or map COM" + port +
                                             " to it with tarvos-ports set " + port + " COM<n>"
                                       : ", or set " + name.setting + " to it";
        if (!name.maps.empty())
            advice += " (maps read: " + name.maps + ")";
        return advice;
    }
    return "check the adapter and its driver in the Device Manager";
}

void failOpen(const PortName &name, DWORD error, const std::string &reason, std::string_view kind) {
    reportOpenFailure(name, reason, adviceFor(error, name), kind);
}

bool setTimeouts(HANDLE h, DWORD readTotal, DWORD writeTotal) {
    // A read returns when its total time-out runs out or the bytes asked for are in; the
    // library asks only for bytes already waiting, or for one. (wine ignores the
    // MAXDWORD/MAXDWORD/T "return on the first byte" setting, so it is not used.) All zero
    // would mean no time-out at all to Windows: a time-out of 0 is the "return at once with
    // what is there" form, MAXDWORD/0/0.
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = readTotal == 0 ? MAXDWORD : 0;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = readTotal;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = writeTotal;
    return SetCommTimeouts(h, &t) != 0;
}

} // namespace

std::string defaultDevice(int port) {
    return "\\\\.\\COM" + std::to_string(port);
}

// In the terms of the Device Manager: the system's own \\.\COM<n> would tell a user nothing
// that the COM number does not.
bool failureShowsDefault() {
    return false;
}

bool SerialPort::isOpen() const {
    return m_handle != nullptr;
}

SerialPort::~SerialPort() {
    close();
}

bool SerialPort::open(const PortSettings &settings) {
    close();
    const PortName name = nameFor(settings.port);
    // No sharing: a second opener is refused, as on any Windows port.
    HANDLE h = CreateFileW(wintext::wide(openableDevice(name.device)).c_str(),
                           GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Windows says "file" and "access" for a port that is absent or held by another
        // program; a user meets these as a missing or busy port.
        const bool absent = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        failOpen(name, error,
                 absent ? "no such port"
                 : busy ? "in use by another program"
                        : systemMessage(error),
                 absent ? failure::kAbsent
                 : busy ? failure::kBusy
                        : failure::kFailed);
        return false;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    bool ok = GetCommState(h, &dcb) != 0;
    dcb.BaudRate = static_cast<DWORD>(settings.baud);
    dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
    dcb.Parity = settings.parity == 'E'   ? EVENPARITY
                 : settings.parity == 'O' ? ODDPARITY
                                          : NOPARITY;
    dcb.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity != 'N';
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    ok = ok && SetCommState(h, &dcb) != 0;
    ok = ok && setTimeouts(h, 0, kMinWriteTimeoutMs);
    if (!ok) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        failOpen(name, error, "not a serial port (" + systemMessage(error) + ")",
                 failure::kNotSerial);
        return false;
    }
    PurgeComm(h, PURGE_RXCLEAR | PURGE_TXCLEAR);
    m_handle = h;
    startOpened(settings, name.device);
    return true;
}

void SerialPort::close() {
    if (!m_handle)
        return;
    // Let what was sent leave, but for a bounded time, then drop what is left.
    const auto deadline = Clock::now() + kCloseDrain;
    COMSTAT stat{};
    DWORD errors = 0;
    while (ClearCommError(handleOf(m_handle), &errors, &stat) && stat.cbOutQue > 0 &&
           Clock::now() < deadline)
        Sleep(1);
    if (stat.cbOutQue > 0)
        PurgeComm(handleOf(m_handle), PURGE_TXABORT | PURGE_TXCLEAR);
    CloseHandle(handleOf(m_handle));
    m_handle = nullptr;
    m_head = m_tail = 0;
}

void SerialPort::setModemLine(ModemLine line, bool on) {
    if (!m_handle)
        return;
    std::optional<bool> &known = line == ModemLine::Dtr ? m_dtr : m_rts;
    if (known == on)
        return;
    drainOutput();
    if (!m_handle)
        return;
    // A pseudo-terminal under wine has no modem lines: the failure is harmless and never
    // closes the port, and asking again would change nothing.
    const DWORD function = line == ModemLine::Dtr ? (on ? SETDTR : CLRDTR) : (on ? SETRTS : CLRRTS);
    EscapeCommFunction(handleOf(m_handle), function);
    known = on;
}

void SerialPort::sendByte(std::uint8_t value) {
    if (!m_handle)
        return;
    // At least a second even with a short read time-out, as on POSIX systems.
    const DWORD writeTimeout =
        std::max<DWORD>(kMinWriteTimeoutMs, static_cast<DWORD>(m_timeout.count()));
    setTimeouts(handleOf(m_handle), 0, writeTimeout);
    DWORD written = 0;
    if (!WriteFile(handleOf(m_handle), &value, 1, &written, nullptr)) {
        closeLostDevice(systemMessage(GetLastError()).c_str());
        return;
    }
    // written == 0: the driver took nothing within the time-out; the byte is dropped rather
    // than the caller hung.
}

void SerialPort::drainOutput() {
    if (m_handle && !FlushFileBuffers(handleOf(m_handle)) &&
        GetLastError() != ERROR_INVALID_FUNCTION)
        closeLostDevice(systemMessage(GetLastError()).c_str());
}

void SerialPort::pause(std::chrono::duration<double, std::milli> span) {
    // The default timer tick is 15.6 ms: a high-resolution waitable timer takes the pause to
    // near its end, then a short spin on the performance counter finishes it.
    LARGE_INTEGER frequency{}, now{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    const LONGLONG end =
        now.QuadPart + static_cast<LONGLONG>(span.count() / 1000.0 * frequency.QuadPart);
    // The timer may fire a few ms late (under wine, or without the high-resolution kind), so
    // it covers all but the last 5 ms; a pause is 2 or 100 ms here, so the spin is short.
    const double coarseMs = span.count() - 5.0;
    if (coarseMs > 0) {
        HANDLE timer = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!timer)
            timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
        LARGE_INTEGER due{};
        due.QuadPart = -static_cast<LONGLONG>(coarseMs * 10000.0); // 100 ns units, relative
        if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
            WaitForSingleObject(timer, INFINITE);
        if (timer)
            CloseHandle(timer);
    }
    do {
        QueryPerformanceCounter(&now);
    } while (now.QuadPart < end);
}

int SerialPort::readByte() {
    if (m_head < m_tail)
        return m_buffer[m_head++];
    if (!m_handle)
        return -1;
    // A vanished device shows in ClearCommError before the wait: wine's ReadFile does not
    // wake on a hang-up.
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(handleOf(m_handle), &errors, &stat)) {
        closeLostDevice(systemMessage(GetLastError()).c_str());
        return -1;
    }
    const DWORD want =
        stat.cbInQue > 0 ? std::min<DWORD>(stat.cbInQue, static_cast<DWORD>(m_buffer.size())) : 1;
    setTimeouts(handleOf(m_handle), static_cast<DWORD>(m_timeout.count()), kMinWriteTimeoutMs);
    DWORD got = 0;
    if (!ReadFile(handleOf(m_handle), m_buffer.data(), want, &got, nullptr)) {
        closeLostDevice(systemMessage(GetLastError()).c_str());
        return -1;
    }
    if (got == 0)
        return -1;
    m_head = 0;
    m_tail = got;
    return m_buffer[m_head++];
}

void SerialPort::clearBuffer() {
    m_head = m_tail = 0;
    if (m_handle)
        PurgeComm(handleOf(m_handle), PURGE_RXCLEAR);
}

} // namespace tarvos
