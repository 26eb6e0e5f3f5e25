// SPDX-License-Identifier: MIT
#include "timespan.h"

// Words a span by comparing the two calendar dates, not the length: even two minutes across
// midnight name both dates, while a shared date is written once.
QString timeSpanText(const QDateTime &from, const QDateTime &to) {
    const QString date = QStringLiteral("dd.MM.yyyy");
    const QString clock = QStringLiteral("HH:mm:ss");
    if (from.date() == to.date())
        return QStringLiteral("%1, %2 bis %3")
            .arg(from.toString(date), from.toString(clock), to.toString(clock));
    return QStringLiteral("%1 %2 bis %3 %4")
        .arg(from.toString(date), from.toString(clock), to.toString(date), to.toString(clock));
}
