// SPDX-License-Identifier: MIT
#include "csvrowformat.h"

#include "volttext.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>
#include <cstring>

namespace {

// Puts a tick's CSV row together in a fixed buffer and appends it to the caller's bytes in one go.
// append() asks m_offsets for the zone's offset, and appendRow() uses it to split the tick's time
// into a local day and the time within it. The day's text stays in m_dayText for the rows that
// follow on the same day. Dates and seconds outside the range written by hand go through QDateTime
// or QLocale instead.
constexpr std::int64_t kDayMs = 86'400'000;
// Beyond this many ms the seconds' double no longer rounds back to the same three decimals.
constexpr std::int64_t kExactSecondsMs = 1'000'000'000'000'000;

// Rounds down where `/` rounds towards zero: floorDiv(-1, kDayMs) is -1, so 1 ms before 1970 falls
// on the day before and the time within the day is not negative. `b` must not be 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's civil_from_days).
void civilFromDays(std::int64_t z, std::int64_t &y, int &m, int &d) {
    // Day 0 becomes 1 March of year 0, which puts the leap day at the end of a counted year.
    z += 719468;
    // The shift makes the division round down for negative days: z = -1 gives era -1 and doe
    // 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0. 1970-01-01 has doe 135080, yoe 369, doy 306 and mp 10, hence
    // day 1, month 1; January and February belong to the next year, so y = 369 + 1600 + 1 = 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Fills from the right with leading zeros and drops higher digits: 7 with n = 2 gives "07".
// `value` must not be negative, or the remainders would fall below '0'.
void digits(char *at, std::int64_t value, int n) {
    for (int i = n - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
}

// A row being put together; at most about 120 bytes.
struct Line {
    char text[256];
    // Points into this object's own buffer, so a copied Line would go on writing into the
    // original.
    char *end = text;

    void put(char c) { *end++ = c; }
    void put(const char *s, std::size_t n) {
        std::memcpy(end, s, n);
        end += n;
    }
    void put(const QByteArray &s) { put(s.constData(), std::size_t(s.size())); }
    void whole(int value) { end = std::to_chars(end, text + sizeof text, value).ptr; }
    void whole(std::optional<int> value) {
        if (value)
            whole(*value);
    }
    // "2,50" in quotes, as a field with a comma is written.
    void volts(std::optional<double> value) {
        // No quotes either: the field stays empty, so a missing reading is not taken for 0.
        if (!value)
            return;
        put('"');
        char *start = end;
        end = voltdigits(end, *value);
        for (char *c = start; c != end; ++c)
            if (*c == '.')
                *c = ',';
        put('"');
    }
};

} // namespace

CsvRowFormat::CsvRowFormat(std::int64_t originMs, const QTimeZone &zone)
    : m_offsets(zone), m_originMs(originMs) {}

void CsvRowFormat::appendOne(const HistoryTick &tick, std::int64_t originMs, const QTimeZone &zone,
                             QByteArray &out) {
    CsvRowFormat format(originMs, zone);
    format.m_offsets = ZoneOffsets(zone, false);
    format.append(tick, out);
}

void CsvRowFormat::append(const HistoryTick &tick, QByteArray &out) {
    appendRow(tick, m_offsets.at(tick.wallMs), out);
}

void CsvRowFormat::appendRow(const HistoryTick &tick, std::int64_t offsetMs, QByteArray &out) {
    Line line;
    // "dd.MM.yyyy HH:mm:ss,zzz" in the zone.
    const std::int64_t local = tick.wallMs + offsetMs;
    const std::int64_t day = floorDiv(local, kDayMs);
    if (day != m_day) {
        std::int64_t y = 0;
        int m = 0, d = 0;
        civilFromDays(day, y, m, d);
        // For other years m_day keeps its old value, so the comparison below fails and Qt writes
        // the date.
        if (y >= 1000 && y <= 9999) {
            m_day = day;
            digits(m_dayText, d, 2);
            m_dayText[2] = '.';
            digits(m_dayText + 3, m, 2);
            m_dayText[5] = '.';
            digits(m_dayText + 6, y, 4);
        }
    }
    if (day == m_day && m_offsets.zone().isValid()) {
        // From 0 to 86399999: 37876250 gives "10:31:16,250".
        const std::int64_t ms = local - day * kDayMs;
        char time[12];
        digits(time, ms / 3'600'000, 2);
        time[2] = ':';
        digits(time + 3, ms / 60'000 % 60, 2);
        time[5] = ':';
        digits(time + 6, ms / 1000 % 60, 2);
        time[8] = ',';
        digits(time + 9, ms % 1000, 3);
        line.put('"');
        line.put(m_dayText, sizeof m_dayText);
        line.put(' ');
        line.put(time, sizeof time);
        line.put('"');
    } else {
        const QString text = QDateTime::fromMSecsSinceEpoch(tick.wallMs, m_offsets.zone())
                                 .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz"));
        // An invalid QDateTime gives an empty text, which stays without quotes, as field() in
        // historycsv leaves it.
        const bool quoted = text.contains(QLatin1Char(','));
        if (quoted)
            line.put('"');
        line.put(text.toUtf8());
        if (quoted)
            line.put('"');
    }
    line.put(';');

    // The seconds with three decimals: "-1,100".
    const std::int64_t n = tick.sessionMs - m_originMs;
    line.put('"');
    if (n > -kExactSecondsMs && n < kExactSecondsMs) {
        // Written apart, since whole seconds of 0 carry no sign: -250 ms gives "-0,250".
        if (n < 0)
            line.put('-');
        const std::int64_t a = n < 0 ? -n : n;
        line.end = std::to_chars(line.end, line.text + sizeof line.text, a / 1000).ptr;
        line.put(',');
        digits(line.end, a % 1000, 3);
        line.end += 3;
    } else {
        line.put(QLocale::c()
                     .toString(n / 1000.0, 'f', 3)
                     .replace(QLatin1Char('.'), QLatin1Char(','))
                     .toUtf8());
    }
    line.put('"');
    line.put(';');

    line.whole(tick.adc2Counts());
    line.put(';');
    line.volts(tick.adc2Volts());
    line.put(';');
    line.whole(tick.adc3Counts());
    line.put(';');
    line.whole(int(tick.sensitivity));
    line.put(';');
    line.volts(tick.adc3ShownVolts());
    line.put(';');
    line.whole(tick.freqKHz());
    line.put(';');
    line.whole(tick.pwmSetting());
    line.put(';');
    // historycsv::fields() uses the same words; change both together.
    switch (answerOf(tick)) {
    case Answer::Full:
        line.put("ja", 2);
        break;
    case Answer::None:
        line.put("nein", 4);
        break;
    case Answer::Partial:
        line.put("teilweise", 9);
        break;
    }
    line.put("\r\n", 2);
    out.append(line.text, qsizetype(line.end - line.text));
}
