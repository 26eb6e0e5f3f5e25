// SPDX-License-Identifier: MIT
#include "timetexts.h"

#include "timespan.h"

#include <QDateTime>
#include <QLocale>

namespace {

// Turns millisecond spans and wall-clock times into display text. durationText rounds a span once,
// then picks its units from the rounded value; two() joins a larger and a smaller unit and drops a
// smaller part of zero. timeSpanText and clockText turn epoch milliseconds into local QDateTime
// values first.
QString two(std::int64_t big, const char *bigUnit, std::int64_t small, const char *unit) {
    QString t = QString::number(big) + QLatin1Char(' ') + QString::fromUtf8(bigUnit);
    if (small)
        t += QLatin1Char(' ') + QString::number(small) + QLatin1Char(' ') + QString::fromUtf8(unit);
    return t;
}

} // namespace

QString durationText(std::int64_t ms, bool tenths) {
    if (ms < 0)
        return QLatin1Char('-') + durationText(-ms, tenths);
    if (tenths && ms < 3'600'000) {
        // Rounding comes before the split so that it carries: 59,960 ms gives d = 600, hence 1 min
        // and 0.0 s instead of 60.0 s.
        const std::int64_t d = (ms + 50) / 100; // tenths of a second
        const QString seconds =
            QLocale().toString(double(d % 600) / 10, 'f', 1) + QStringLiteral(" s");
        return d < 600 ? seconds : QString::number(d / 600) + QStringLiteral(" min ") + seconds;
    }
    // Rounds to the nearest second before a unit is chosen: 59,500 ms becomes 60 and reads "1
    // min".
    const std::int64_t s = (ms + 500) / 1000;
    if (s < 60)
        return QString::number(s) + QStringLiteral(" s");
    if (s < 3600)
        return two(s / 60, "min", s % 60, "s");
    if (s < 86'400)
        return two(s / 3600, "h", s / 60 % 60, "min");
    return two(s / 86'400, s / 86'400 == 1 ? "Tag" : "Tage", s / 3600 % 24, "h");
}

QString timeSpanText(std::int64_t fromWallMs, std::int64_t toWallMs) {
    return timeSpanText(QDateTime::fromMSecsSinceEpoch(fromWallMs),
                        QDateTime::fromMSecsSinceEpoch(toWallMs));
}

QString clockText(std::int64_t wallMs) {
    return QDateTime::fromMSecsSinceEpoch(wallMs).toString(QStringLiteral("HH:mm:ss"));
}
