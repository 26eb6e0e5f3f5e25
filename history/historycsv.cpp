// SPDX-License-Identifier: MIT
#include "historycsv.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <optional>

namespace historycsv {
namespace {

// Shared by the volt columns and the seconds, and free for decimals because line() separates
// fields with semicolons.
const QString kDecimalComma = QStringLiteral(",");

// A comma alone is enough to quote, so decimals come out as "2,500" in quotes. Inner quotes are
// doubled before the outer pair goes on: a;b"c becomes "a;b""c".
QString field(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char(';')) &&
        !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A missing value gives an empty field, so later columns keep their place and a real 0 stays
// distinct.
QString whole(std::optional<int> value) {
    return value ? QString::number(*value) : QString();
}

QString volts(std::optional<double> value) {
    return value ? voltnumber(*value, kDecimalComma) : QString();
}

QString answer(const HistoryTick &tick) {
    switch (answerOf(tick)) {
    case Answer::Full:
        return QStringLiteral("ja");
    case Answer::None:
        return QStringLiteral("nein");
    case Answer::Partial:
        break;
    }
    return QStringLiteral("teilweise");
}

// Each field is quoted before joining; quoting afterwards would swallow the separators.
QByteArray line(const QStringList &fields) {
    QStringList quoted;
    for (const QString &f : fields)
        quoted << field(f);
    return (quoted.join(QLatin1Char(';')) + QStringLiteral("\r\n")).toUtf8();
}

} // namespace

// The leading bytes are the UTF-8 byte order mark, which lets spreadsheets read the umlauts
// correctly. The headings must keep the order of the fields in row().
QByteArray fileStart() {
    return QByteArrayLiteral("\xEF\xBB\xBF") +
           line({QStringLiteral("Datum und Uhrzeit"), QStringLiteral("Sekunden"),
                 QStringLiteral("ADC2 Zählwert"), QStringLiteral("ADC2 (V)"),
                 QStringLiteral("ADC3 Zählwert"), QStringLiteral("Empfindlichkeit"),
                 QStringLiteral("ADC3 angezeigt (V)"), QStringLiteral("Frequenz (kHz)"),
                 QStringLiteral("PWM"), QStringLiteral("Antwort")});
}

QByteArray row(const HistoryTick &tick, std::int64_t originMs, const QTimeZone &zone) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(tick.wallMs, zone);
    // Both times must be on the session clock: 3500 with origin 1000 gives 2.500, then 2,500. The
    // C locale guarantees the point replaced next.
    QString seconds = QLocale::c().toString((tick.sessionMs - originMs) / 1000.0, 'f', 3);
    seconds.replace(QLatin1Char('.'), kDecimalComma);
    return line({when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss,zzz")), seconds,
                 whole(tick.adc2Counts()), volts(tick.adc2Volts()), whole(tick.adc3Counts()),
                 QString::number(tick.sensitivity), volts(tick.adc3ShownVolts()),
                 whole(tick.freqKHz()), whole(tick.pwmSetting()), answer(tick)});
}

} // namespace historycsv
