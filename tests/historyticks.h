// SPDX-License-Identifier: MIT
#pragma once

// Ticks of a long session for the recording's and the saving's tests and benchmark, made
// without a board: tick `i` is 1100 ms after tick i - 1, its readings vary, and every
// eleventh has no reply.

#include "historystore.h"

#include <cstdint>

inline HistoryTick sessionTick(int i) {
    HistoryTick t;
    t.wallMs = 1'798'000'000'000 + std::int64_t(i) * 1100; // 22.12.2026
    t.sessionMs = std::int64_t(i) * 1100;
    t.adc2 = std::uint16_t(i % 1024);
    t.adc3 = std::uint16_t((i * 7) % 1024);
    t.freq = std::uint16_t(1000 + i % 9);
    t.sensitivity = std::uint8_t(1 + i % 3);
    t.pwm = std::uint8_t(i % 249);
    t.arrived = i % 11 ? HistoryTick::kAll : 0;
    return t;
}
