// SPDX-License-Identifier: MIT
#pragma once

// Times as the history's windows write them, free of widgets.

#include <QString>

#include <cstdint>

// A span: "15 s", "7 min 30 s", "2 h 15 min", "3 Tage 4 h" in whole seconds; with `tenths`,
// up to an hour to a tenth of a second in the locale's decimal mark ("11,0 s", "2 min 5,3 s").
// Negative spans get a minus sign.
QString durationText(std::int64_t ms, bool tenths = false);

// The system clock's `fromWallMs` to `toWallMs`: "22.12.2026, 10:31:16 bis 10:33:16", both
// dates where they differ.
QString timeSpanText(std::int64_t fromWallMs, std::int64_t toWallMs);

// A tick's time of day: "10:31:16".
QString clockText(std::int64_t wallMs);
