// SPDX-License-Identifier: MIT
#pragma once

// A time zone's offset from UTC at a moment, for files of millions of rows: looked up once for
// each stretch between two of the zone's changes, where QDateTime asks the zone every time.

#include <QTimeZone>

#include <cstdint>
#include <limits>

class ZoneOffsets {
public:
    // `keepsStretch` false: each moment is looked up alone, nothing kept for the next.
    explicit ZoneOffsets(const QTimeZone &zone, bool keepsStretch = true);

    // The zone's offset at `utcMs`, in ms; 0 in a zone that is not valid.
    std::int64_t at(std::int64_t utcMs);
    const QTimeZone &zone() const { return m_zone; }

private:
    QTimeZone m_zone;
    bool m_keepsStretch = true;
    // [m_from, m_to): the UTC stretch over which m_offsetMs holds.
    std::int64_t m_from = std::numeric_limits<std::int64_t>::max();
    std::int64_t m_to = std::numeric_limits<std::int64_t>::min();
    std::int64_t m_offsetMs = 0;
};
