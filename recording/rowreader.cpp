// SPDX-License-Identifier: MIT
#include "rowreader.h"

#include "volttext.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace {

using namespace std::chrono_literals;

// Reads a row straight from its bytes, accepting only the exact form it expects; a refusal does
// not mean the row is bad, only that the slower historycsv::readRow has to decide. learn() takes a
// tick decided that way and stores its UTC offset with the range of moments in which that offset
// alone explains a local time. read() then turns local times into UTC with plain arithmetic and
// refuses those outside the range. Voltages are not parsed but compared with the text their counts
// would give, which voltText() caches.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kEver = std::numeric_limits<std::int64_t>::min();
// Farther apart than any two offsets of one zone (UTC−12 to UTC+14): beyond this, another
// offset's stretch of time cannot give a local time of this one's.
constexpr std::int64_t kWidestShiftMs = std::chrono::milliseconds(27h).count();
constexpr std::int64_t kDayMs = std::chrono::milliseconds(24h).count();

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day) {
    // Years are counted from March, so a leap day comes last and shifts no month. 1970-01-01
    // becomes year 1969: era 4, year 369 in it, day 306, and 4 * 146097 + 135080 - 719468 = 0.
    year -= month <= 2;
    // Subtracting 399 rounds the division down for negative years as well.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    // Five months from March on have 153 days, which spreads the 30s and 31s correctly: April,
    // month 1 here, starts after (153 + 2) / 5 = 31 days, May after 61.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t(era) * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // `month` has to be 1 to 12 already, as it indexes the table; read() tests that earlier in the
    // same condition.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// The bytes of one line, taken from its start.
class Cursor {
public:
    explicit Cursor(QByteArrayView line) : m_at(line.data()), m_end(line.data() + line.size()) {}

    bool atEnd() const { return m_at == m_end; }
    bool take(char c) {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }
    bool take(QByteArrayView bytes) {
        // The length is compared first, so std::equal never reads past the line's end.
        if (m_end - m_at < bytes.size() || !std::equal(bytes.begin(), bytes.end(), m_at))
            return false;
        m_at += bytes.size();
        return true;
    }
    // Exactly `n` digits.
    bool digits(int n, int &value) {
        if (m_end - m_at < n)
            return false;
        value = 0;
        for (int i = 0; i < n; ++i, ++m_at) {
            if (*m_at < '0' || *m_at > '9')
                return false;
            value = value * 10 + (*m_at - '0');
        }
        return true;
    }
    // A whole number as QString::number writes it (no sign, no leading zero) of at most
    // `maxDigits` digits; none when the field ends at once.
    bool number(int maxDigits, std::int64_t &value, bool &present) {
        const char *start = m_at;
        value = 0;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9') {
            // Giving up before one digit too many keeps `value` far from overflow.
            if (m_at - start == maxDigits)
                return false;
            value = value * 10 + (*m_at++ - '0');
        }
        present = m_at != start;
        // "0" passes, "07" does not.
        return !(m_at - start > 1 && *start == '0');
    }

private:
    const char *m_at;
    const char *m_end;
};

// A count field: empty, or 0 to 65535.
bool countField(Cursor &c, std::uint16_t &counts, HistoryTick &tick, HistoryTick::Arrived bit) {
    std::int64_t value = 0;
    bool present = false;
    if (!c.number(5, value, present) || value > 65535)
        return false;
    // The bit tells a measured 0 from an empty field, which leaves it unset.
    if (present) {
        counts = std::uint16_t(value);
        tick.arrived |= bit;
    }
    return true;
}

} // namespace

RowReader::RowReader(const QTimeZone &zone) : m_zone(zone) {}

QByteArrayView RowReader::voltText(std::uint16_t counts, int sensitivity, bool shown) {
    // Counts take bits 0 to 15, the sensitivity (at most 255) bits 16 to 23, `shown` bit 24, so no
    // two inputs share a key.
    const std::uint32_t key =
        counts | std::uint32_t(sensitivity) << 16 | std::uint32_t(shown) << 24;
    // The product wraps at 32 bits and its top 12 bits pick the slot, 0 to 4095: key 1 goes to
    // slot 2531. Keys that meet in a slot overwrite each other, so the view returned holds only
    // until the next call.
    VoltText &slot = m_volts[(key * 2654435761u) >> 20];
    if (slot.key != key) {
        const double volts = readingVolts(counts) * (shown ? sensitivity : 1);
        const QByteArray text = '"' + voltnumber(volts, QStringLiteral(",")).toLatin1() + '"';
        if (text.size() > qsizetype(sizeof slot.text))
            return {}; // no such voltage fits a row: readRow says so
        slot.key = key;
        slot.size = std::uint8_t(text.size());
        std::copy(text.begin(), text.end(), slot.text);
    }
    return QByteArrayView(slot.text, slot.size);
}

// On false, `tick` may hold the fields read before the mismatch and must not be used.
bool RowReader::read(QByteArrayView line, HistoryTick &tick) {
    tick = HistoryTick();
    Cursor c(line);
    // "dd.MM.yyyy HH:mm:ss,zzz"
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0, ms = 0;
    if (!c.take('"') || !c.digits(2, day) || !c.take('.') || !c.digits(2, month) || !c.take('.') ||
        !c.digits(4, year) || !c.take(' ') || !c.digits(2, hour) || !c.take(':') ||
        !c.digits(2, minute) || !c.take(':') || !c.digits(2, second) || !c.take(',') ||
        !c.digits(3, ms) || !c.take("\";\""))
        return false;
    // Years of four digits that Qt writes as it reads them.
    if (year < 1000 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    const std::int64_t localMs =
        daysFromCivil(year, month, day) * kDayMs + ((hour * 60 + minute) * 60 + second) * 1000 + ms;
    // At an offset of 3600000, 01:00 local time becomes 00:00 UTC. The range includes its start
    // but not its end.
    const std::int64_t utcMs = localMs - m_offsetMs;
    if (utcMs < m_safeFromMs || utcMs >= m_safeToMs)
        return false;
    tick.wallMs = utcMs;

    // "S,mmm": seconds since the recording began, never negative here.
    std::int64_t seconds = 0;
    bool present = false;
    int thousandths = 0;
    // The opening quote was already taken with the end of the date field.
    if (!c.number(9, seconds, present) || !present || !c.take(',') || !c.digits(3, thousandths) ||
        !c.take("\";"))
        return false;
    tick.sessionMs = seconds * 1000 + thousandths;

    std::int64_t sensitivity = 0;
    if (!countField(c, tick.adc2, tick, HistoryTick::kAdc2) || !c.take(';'))
        return false;
    // Without a count no voltage is taken, so one standing there fails at the next semicolon.
    if ((tick.arrived & HistoryTick::kAdc2) && !c.take(voltText(tick.adc2, 1, false)))
        return false;
    if (!c.take(';') || !countField(c, tick.adc3, tick, HistoryTick::kAdc3) || !c.take(';') ||
        !c.number(3, sensitivity, present) || !present || sensitivity > 255 || !c.take(';'))
        return false;
    tick.sensitivity = std::uint8_t(sensitivity);
    if ((tick.arrived & HistoryTick::kAdc3) && !c.take(voltText(tick.adc3, tick.sensitivity, true)))
        return false;
    std::int64_t pwm = 0;
    // An empty field leaves `pwm` at 0, while a written 0 is refused.
    if (!c.take(';') || !countField(c, tick.freq, tick, HistoryTick::kFreq) || !c.take(';') ||
        !c.number(3, pwm, present) || (present && (pwm < 1 || pwm > 255)) || !c.take(';'))
        return false;
    tick.pwm = std::uint8_t(pwm);
    // The last word has to agree with the counts found, or the row is refused.
    const QByteArrayView answer = tick.arrived == HistoryTick::kAll ? QByteArrayView("ja")
                                  : tick.arrived == 0               ? QByteArrayView("nein")
                                                                    : QByteArrayView("teilweise");
    return c.take(answer) && c.atEnd();
}

void RowReader::learn(const HistoryTick &tick) {
    const auto offsetAt = [this](std::int64_t utcMs) {
        return std::int64_t(m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC))) *
               1000;
    };
    const auto transition = [](const QTimeZone::OffsetData &data) {
        return data.atUtc.isValid() ? data.atUtc.toMSecsSinceEpoch() : kNever;
    };
    // An empty range first: each early return below then leaves read() refusing every row.
    m_safeFromMs = 1;
    m_safeToMs = 0;
    if (!m_zone.isValid())
        return;
    const std::int64_t at = tick.wallMs;
    m_offsetMs = offsetAt(at);
    if (!m_zone.hasTransitions()) {
        // One offset for ever, or none known: then only readRow can tell.
        if (!m_zone.hasDaylightTime()) {
            m_safeFromMs = kEver;
            m_safeToMs = kNever;
        }
        return;
    }
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(at, Qt::UTC);
    // previousTransition looks strictly before its argument; the extra millisecond includes a
    // change exactly at `at`.
    std::int64_t from = transition(m_zone.previousTransition(when.addMSecs(1)));
    from = from == kNever ? kEver : from;
    const std::int64_t to = transition(m_zone.nextTransition(when));
    std::int64_t safeFrom = from;
    std::int64_t safeTo = to;
    // A stretch with another offset close by gives some local times of this one's too: those
    // are left to readRow, which picks between them as Qt does.
    for (std::int64_t end = from; end != kEver && end > from - kWidestShiftMs;) {
        // The earlier stretch's last local time, seen with this offset. After a change from
        // 7200000 to 3600000 the start moves an hour later, past the repeated hour; after the
        // opposite change it stays at `from`.
        safeFrom = std::max(safeFrom, end + offsetAt(end - 1) - m_offsetMs);
        const std::int64_t start =
            transition(m_zone.previousTransition(QDateTime::fromMSecsSinceEpoch(end, Qt::UTC)));
        end = start == kNever ? kEver : start;
    }
    // kNever is tested first, since adding to it would overflow.
    for (std::int64_t start = to; start != kNever && start < to + kWidestShiftMs;) {
        // The mirror case: before a change from 7200000 to 3600000 the range ends an hour early.
        safeTo = std::min(safeTo, start + offsetAt(start) - m_offsetMs);
        start = transition(m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(start, Qt::UTC)));
    }
    m_safeFromMs = safeFrom;
    m_safeToMs = safeTo;
}
