// SPDX-License-Identifier: MIT
// The board's wire protocol, the one contract between the panel's side of the line and the board.
#pragma once

// Header-only and free of the library, Qt and both sides' code, so that the board commands
// (link) and the simulated board (sim, also inside the serial library) share it without either
// reaching into the other.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace boardwire {

// One single-byte command: the RTS level set before it, its byte, and how many bytes the board
// sends back. A reply is a reading, high byte first, and then bytes that carry nothing but
// still have to leave the line before the next command.
struct Command {
    bool rts;
    std::uint8_t byte;
    int replyBytes;
};

inline constexpr int kReadingBytes = 2; // high, low: high * 256 + low

inline constexpr Command kAdc2{true, 56, kReadingBytes};
inline constexpr Command kAdc3{true, 57, kReadingBytes};
inline constexpr Command kFreq{false, 249, 3}; // first, second, a third that is dropped
// No reply: the byte after the command is the setting.
inline constexpr Command kPwm{true, 64, 0};

// The start sequence after the DTR pulse, with RTS on: 17, 1, a pause, 18.
inline constexpr bool kStartRts = true;
inline constexpr std::uint8_t kStart[] = {17, 1, 18};
inline constexpr std::size_t kStartPauseAfter = 2; // bytes sent before the pause
inline constexpr std::chrono::milliseconds kStartPause{2};

} // namespace boardwire
