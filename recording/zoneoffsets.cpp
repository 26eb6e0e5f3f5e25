// SPDX-License-Identifier: MIT
#include "zoneoffsets.h"

#include <QDateTime>

// Gives a zone's UTC offset in milliseconds and remembers the stretch it holds for, so that later
// moments within it need no lookup. The stretch starts out empty, which makes the first at() ask
// the zone.
ZoneOffsets::ZoneOffsets(const QTimeZone &zone, bool keepsStretch)
    : m_zone(zone), m_keepsStretch(keepsStretch) {}

std::int64_t ZoneOffsets::at(std::int64_t utcMs) {
    if (!m_zone.isValid())
        return 0;
    if (utcMs >= m_from && utcMs < m_to)
        return m_offsetMs;
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc());
    m_offsetMs = std::int64_t(m_zone.offsetFromUtc(at)) * 1000;
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    if (!m_keepsStretch) {
        // From above to: no moment falls inside, so the next call looks up again.
        m_from = kMax;
        m_to = kMin;
    } else if (m_zone.hasTransitions()) {
        // previousTransition looks strictly before its moment; the extra millisecond makes a
        // change exactly at utcMs the start of its own stretch.
        const QTimeZone::OffsetData before = m_zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(at);
        m_from = before.atUtc.isValid() ? before.atUtc.toMSecsSinceEpoch() : kMin;
        m_to = after.atUtc.isValid() ? after.atUtc.toMSecsSinceEpoch() : kMax;
    } else if (!m_zone.hasDaylightTime()) {
        m_from = kMin; // one offset for ever, as UTC+05:45
        m_to = kMax;
    } else {
        m_from = utcMs; // a zone that keeps its changes to itself: asked for every row
        m_to = utcMs + 1;
    }
    return m_offsetMs;
}
