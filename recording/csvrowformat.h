// SPDX-License-Identifier: MIT
#pragma once

// The rows of historycsv::row(), fast enough for a month in a second: the time zone's offset is
// looked up once for each stretch between two of its changes, the date once a day, and the
// text is put together by hand. Bytes are the same as Qt's own clock and number formatting
// make; where those are not plain (a year past 9999, a zone Qt does not know), they are Qt's.

#include "historystore.h"
#include "zoneoffsets.h"

#include <QByteArray>
#include <QTimeZone>

#include <cstdint>
#include <limits>

class CsvRowFormat {
public:
    // Seconds count from `originMs` on the session's clock; the date and time are the tick's
    // system clock in `zone`.
    explicit CsvRowFormat(std::int64_t originMs,
                          const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Appends the tick's row, line end included.
    void append(const HistoryTick &tick, QByteArray &out);
    // One row without keeping anything for the next: the zone's offset at that moment alone.
    static void appendOne(const HistoryTick &tick, std::int64_t originMs, const QTimeZone &zone,
                          QByteArray &out);

private:
    void appendRow(const HistoryTick &tick, std::int64_t offsetMs, QByteArray &out);

    ZoneOffsets m_offsets;
    std::int64_t m_originMs = 0;
    // The local day last written, and its "dd.MM.yyyy".
    std::int64_t m_day = std::numeric_limits<std::int64_t>::min();
    char m_dayText[10] = {};
};
