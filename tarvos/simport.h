// SPDX-License-Identifier: MIT
#pragma once

#include "serialport.h"
#include "settings.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace tarvos {

// The simulated board of tiny13-sim in this process, for a COM port whose device is
// kSimDevice: the same model and protocol, behind a line that takes each byte's time at the
// port's rate. No thread: the board takes a byte at the moment its stop bit would reach it,
// worked out when the caller next looks, so that its readings and the replies' arrival are
// those of a wire.
// Its operations are SerialPort's, and as harmless while closed.
class SimPort {
public:
    SimPort();
    SimPort(const SimPort &) = delete;
    SimPort &operator=(const SimPort &) = delete;
    ~SimPort();

    // Reads the board's options from $TARVOS_SIM; on a bad one writes one line to stderr.
    bool open(const PortSettings &settings, const PortName &name);
    void close();
    bool isOpen() const { return m_open; }

    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setDtr(bool on);
    void setRts(bool on);
    void sendByte(std::uint8_t value);
    void drainOutput();
    int readByte();
    void clearBuffer();

private:
    using Clock = std::chrono::steady_clock;
    struct Board;
    struct Timed {
        Clock::time_point at;
        std::uint8_t byte;
    };

    // The board takes every byte whose stop bit has reached it by `now`; its replies go on
    // the line back.
    void advance(Clock::time_point now);
    void setLine(std::optional<bool> &known, const char *line, bool on);
    static void waitUntil(Clock::time_point at);

    std::unique_ptr<Board> m_board; // kept from open to open while its options stay
    std::string m_boardOptions;     // the $TARVOS_SIM it was made with
    bool m_open = false;
    std::chrono::milliseconds m_timeout{1000};
    Clock::duration m_byteTime{};
    std::uint8_t m_mask = 0xff;   // the data bits of the frame
    Clock::time_point m_txFree{}; // when the line to the board is free for the next byte
    Clock::time_point m_rxFree{}; // when the line back is free
    std::deque<Timed> m_toBoard;  // sent, each with the time it is whole at the board
    std::deque<Timed> m_received; // replies, each with the time it is whole here
    std::optional<bool> m_dtr;    // the level last set; empty after an open
    std::optional<bool> m_rts;
};

} // namespace tarvos
