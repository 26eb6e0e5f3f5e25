// SPDX-License-Identifier: MIT
#pragma once

// A short table of ticks run from the recording stand-in through the measurement cycle into a
// store: answers, a silent board, sensitivity and PWM changes, a reply cut short. The history's,
// the chart's and the recording's tests start from it.

#include "fake_tarvos.h"
#include "historystore.h"
#include "ticks.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTest>
#include <QTimeZone>

#include <clocale>
#include <cstdint>
#include <optional>
#include <vector>

namespace historytable {

// One tick of the table: the reply bytes the board gives, the sensitivity, the PWM setting
// last sent.
struct TickCase {
    std::vector<int> replies;
    int sensitivity;
    std::optional<int> pwm;
};

// Answers, a silent board, sensitivity and PWM changes, a reply cut short after ADC2's two bytes
// and ADC3's high byte (which alone makes a plausible 767).
inline const std::vector<TickCase> kTable{
    {tickReplies(1023, 512, 1234), 1, std::nullopt},
    {{}, 1, std::nullopt},
    {tickReplies(0, 1000, 258), 2, 17},
    {{2, 0, 3}, 2, 17},
    {tickReplies(100, 1023, 65535), 2, 200},
};
constexpr std::int64_t kTickMs = 1100;

// 22.12.2026 10:00:00 UTC.
inline std::int64_t startWallMs() {
    return QDateTime(QDate(2026, 12, 22), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

inline HistoryStore runTable() {
    HistoryStore store;
    std::int16_t adc3value = 0;
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        fake::reset();
        fake::queueReplies(kTable[i].replies);
        TickRecord tick;
        runTick(tick, kTable[i].sensitivity, adc3value);
        const std::int64_t ms = std::int64_t(i) * kTickMs;
        store.append(makeHistoryTick(tick.readings, kTable[i].pwm, startWallMs() + ms, 5000 + ms));
    }
    return store;
}

// The C library's locale too, so a stray printf-style format would show.
inline void setCLocale(const QString &name) {
    if (name == QLatin1String("C"))
        std::setlocale(LC_ALL, "C");
    else if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        std::setlocale(LC_ALL, "German_Germany.1252");
}

// The locales the table is checked in: C, and German with its decimal comma.
inline void addLocaleRows() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("German") << QStringLiteral("de_DE");
}

// The row's locale for Qt and the C library.
inline void useLocale(const QString &name) {
    QLocale::setDefault(QLocale(name));
    setCLocale(name);
}

// Back to C after a test, for Qt and the C library.
inline void resetLocales() {
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

} // namespace historytable
