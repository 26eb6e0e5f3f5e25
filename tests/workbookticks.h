// SPDX-License-Identifier: MIT
#pragma once

// A session of every kind of tick for the workbook's tests: each combination of replies, the
// readings' extremes, sensitivities 1 to 50 (changed every 37 ticks), no PWM sent at first and
// then its whole range, and a clock that passes the end of summer time in Berlin (25.10.2026,
// 03:00 CEST back to 02:00 CET) and midnight.

#include "historystore.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>

inline HistoryTick workbookTick(int i) {
    static const std::int64_t wall0 =
        QDateTime(QDate(2026, 10, 25), QTime(0, 58, 0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    static const std::uint16_t readings[] = {0, 1, 511, 1023, 65535, 200, 731};
    HistoryTick t;
    t.sessionMs = 5'000 + std::int64_t(i) * 1100 + i % 3; // the timer's jitter
    t.wallMs = wall0 + std::int64_t(i) * 1100 + i % 7;
    t.arrived = std::uint8_t(i % 13 < 8 ? i % 8 : HistoryTick::kAll);
    t.adc2 = (t.arrived & HistoryTick::kAdc2) ? readings[i % 7] : 0;
    t.adc3 = (t.arrived & HistoryTick::kAdc3) ? readings[(i / 2 + 3) % 7] : 0;
    t.freq = (t.arrived & HistoryTick::kFreq) ? std::uint16_t(990 + i % 21) : 0;
    const std::uint8_t sensitivities[] = {1, 7, 50, 2};
    t.sensitivity = sensitivities[(i / 37) % 4];
    t.pwm = std::uint8_t(i < 5 ? 0 : 1 + (i * 13) % 248);
    return t;
}
