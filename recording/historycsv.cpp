// SPDX-License-Identifier: MIT
#include "historycsv.h"

#include "csvrowformat.h"
#include "shown.h"
#include "volttext.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <optional>

namespace historycsv {
namespace {

// Writes a recording's CSV text and reads it back. fileStart() gives the opening bytes, row() one
// tick's line by way of CsvRowFormat, and fields() the values as numbers and words instead of
// text. readRow() goes the other way: it splits a line, parses the fields into a HistoryTick,
// writes that tick again with row() and compares the two. A change to how rows are written
// therefore also changes which files can be read.
const QString kDecimalComma = QStringLiteral(",");
const QLatin1Char kSeparator(';');
const QString kLineEnd = QStringLiteral("\r\n");

QString field(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char(';')) &&
        !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    // A quote inside is doubled, which split() undoes: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString joined(const QStringList &fields) {
    QStringList quoted;
    for (const QString &f : fields)
        quoted << field(f);
    return quoted.join(kSeparator);
}

QByteArray line(const QStringList &fields) {
    return (joined(fields) + kLineEnd).toUtf8();
}

// The fields of a line as field() quoted them; empty when a quote is left open or stray.
std::optional<QStringList> split(QStringView text) {
    QStringList fields;
    QString current;
    qsizetype i = 0;
    for (;;) {
        if (i < text.size() && text[i] == QLatin1Char('"')) {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                        current += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                current += text[i];
            }
            // After a closing quote the field must end: "1"2 is refused.
            if (i < text.size() && text[i] != kSeparator)
                return std::nullopt;
        } else {
            while (i < text.size() && text[i] != kSeparator) {
                if (text[i] == QLatin1Char('"'))
                    return std::nullopt;
                current += text[i++];
            }
        }
        // Also reached for an empty field: an empty text gives one empty field, and "1;" gives "1"
        // and an empty one.
        fields << current;
        current.clear();
        if (i >= text.size())
            return fields;
        ++i; // the separator
    }
}

std::optional<int> wholeIn(const QString &text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt() takes a leading plus, which a row does not have. It takes "007" as 7 too; readRow()
    // refuses that later, when it compares the field with the "7" written again.
    if (!ok || value < low || value > high || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

// A reading's counts: empty when it did not arrive.
bool readCounts(const QString &text, std::uint16_t &counts, HistoryTick &tick,
                HistoryTick::Arrived bit) {
    // Neither the counts nor the bit is touched, which keeps a missing reading apart from a
    // measured 0, whose bit is set.
    if (text.isEmpty())
        return true;
    const auto value = wholeIn(text, 0, 65535);
    if (!value)
        return false;
    counts = static_cast<std::uint16_t>(*value);
    tick.arrived |= bit;
    return true;
}

QString misfitIn(Column column, const QString &how) {
    return QStringLiteral("Spalte „%1“: %2").arg(columnNames()[column], how);
}

// A field as the file has it, for a message: it may hold anything.
QString shownField(const QString &text) {
    return safetext::shown(text, safetext::kShownField);
}

QString notA(Column column, const QString &text, const char *what) {
    return misfitIn(column,
                    QStringLiteral("„%1“ ist %2").arg(shownField(text), QString::fromUtf8(what)));
}

} // namespace

const QStringList &columnNames() {
    // misfitIn() indexes this list by Column and readRow() expects kColumns fields, so the order
    // and number of names must follow the enum.
    static const QStringList names{QStringLiteral("Datum und Uhrzeit"),
                                   QStringLiteral("Sekunden"),
                                   QStringLiteral("ADC2 Zählwert"),
                                   QStringLiteral("ADC2 (V)"),
                                   QStringLiteral("ADC3 Zählwert"),
                                   QStringLiteral("Empfindlichkeit"),
                                   QStringLiteral("ADC3 angezeigt (V)"),
                                   QStringLiteral("Frequenz (kHz)"),
                                   QStringLiteral("PWM"),
                                   QStringLiteral("Antwort")};
    return names;
}

QByteArray fileStart() {
    // The three bytes are the UTF-8 byte order mark, by which a spreadsheet program can tell the
    // encoding of letters such as the "ä" in "Zählwert".
    return QByteArrayLiteral("\xEF\xBB\xBF") + line(columnNames());
}

QString columnLine() {
    return joined(columnNames());
}

Kind kindOf(Column column) {
    // Without a default label, a compiler that checks switches over enums can point out a Column
    // added later; until it is handled here, it counts as Whole.
    switch (column) {
    case kWhen:
        return Kind::When;
    case kSeconds:
        return Kind::Seconds;
    case kAdc2Volts:
    case kAdc3Volts:
        return Kind::Volts;
    case kAnswer:
        return Kind::Text;
    case kAdc2Counts:
    case kAdc3Counts:
    case kSensitivity:
    case kFreq:
    case kPwm:
    case kColumns:
        break;
    }
    return Kind::Whole;
}

Fields fields(const HistoryTick &tick, std::int64_t originMs) {
    const auto number = [](std::optional<int> value) {
        return value ? std::optional<double>(*value) : std::nullopt;
    };
    // Rounded as the readouts are, so the number agrees with the CSV's text: 2.4976 becomes 2.5,
    // where the row has "2,50". A missing voltage stays missing.
    const auto shown = [](std::optional<double> volts) {
        return volts ? std::optional(shownvolts(*volts)) : std::nullopt;
    };
    // No entry is set for kWhen; a reading that did not arrive leaves its entry empty.
    Fields f;
    // Made a double before dividing, to keep the milliseconds: 1100 gives 1.1.
    f.numbers[kSeconds] = double(tick.sessionMs - originMs) / 1000;
    f.numbers[kAdc2Counts] = number(tick.adc2Counts());
    f.numbers[kAdc2Volts] = shown(tick.adc2Volts());
    f.numbers[kAdc3Counts] = number(tick.adc3Counts());
    f.numbers[kSensitivity] = tick.sensitivity;
    f.numbers[kAdc3Volts] = shown(tick.adc3ShownVolts());
    f.numbers[kFreq] = number(tick.freqKHz());
    f.numbers[kPwm] = number(tick.pwmSetting());
    switch (answerOf(tick)) {
    case Answer::Full:
        f.texts[kAnswer] = QStringLiteral("ja");
        break;
    case Answer::None:
        f.texts[kAnswer] = QStringLiteral("nein");
        break;
    case Answer::Partial:
        f.texts[kAnswer] = QStringLiteral("teilweise");
        break;
    }
    return f;
}

QByteArray row(const HistoryTick &tick, std::int64_t originMs, const QTimeZone &zone) {
    QByteArray text;
    CsvRowFormat::appendOne(tick, originMs, zone, text);
    return text;
}

// Expects the line without its line end, which would otherwise count as part of the last field.
// The first misfit ends the reading and leaves the tick partly filled, so look at `misfit` before
// using `tick`.
ReadRow readRow(QStringView text, const QTimeZone &zone) {
    ReadRow read;
    const std::optional<QStringList> fields = split(text);
    if (!fields) {
        read.misfit = QStringLiteral("ein Anführungszeichen steht nicht, wo es hingehört");
        return read;
    }
    if (fields->size() != kColumns) {
        read.misfit =
            QStringLiteral("%1 %2 statt %3")
                .arg(fields->size())
                .arg(fields->size() == 1 ? QStringLiteral("Feld") : QStringLiteral("Felder"))
                .arg(kColumns);
        return read;
    }
    const QStringList &f = *fields;
    HistoryTick &tick = read.tick;

    // By its digits' places: Qt's parsing by format takes most of a row's time. The row
    // written again below checks every other character.
    const QString &w = f[kWhen];
    // Gives -1 where a digit is missing. As a day, month or part of the time that makes the QDate
    // or QTime invalid; a year of -1 is a date to Qt, and the comparison at the end refuses it.
    auto digits = [&w](qsizetype at, qsizetype n) {
        int value = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            if (i >= w.size() || w[i].unicode() < '0' || w[i].unicode() > '9')
                return -1;
            value = value * 10 + (w[i].unicode() - '0');
        }
        return value;
    };
    // In "22.12.2026 10:31:16,250" the day stands at 0, the month at 3, the year at 6, the hours
    // at 11 and the milliseconds at 20; the whole is 23 characters long.
    const QDate date(digits(6, 4), digits(3, 2), digits(0, 2));
    const QTime time(digits(11, 2), digits(14, 2), digits(17, 2), digits(20, 3));
    if (w.size() != 23 || !date.isValid() || !time.isValid()) {
        read.misfit = notA(kWhen, w, "kein Zeitpunkt");
        return read;
    }
    tick.wallMs = QDateTime(date, time, zone).toMSecsSinceEpoch();
    QString seconds = f[kSeconds];
    seconds.replace(kDecimalComma, QStringLiteral("."));
    bool ok = false;
    const double s = QLocale::c().toDouble(seconds, &ok);
    // 1e12 seconds are 1e15 ms, well within std::int64_t and the same bound as kExactSecondsMs in
    // CsvRowFormat.
    if (!ok || !std::isfinite(s) || std::abs(s) > 1e12) {
        read.misfit = notA(kSeconds, f[kSeconds], "keine Zahl von Sekunden");
        return read;
    }
    // Rounded, because the product can land just below the whole number and a cast would lose a
    // millisecond. The result counts from the recording's origin, which is why the row is written
    // again with origin 0.
    tick.sessionMs = std::llround(s * 1000);
    // Each column with the place in `tick` for its counts and the bit that marks them as arrived.
    const std::pair<Column, std::pair<std::uint16_t *, HistoryTick::Arrived>> counts[] = {
        {kAdc2Counts, {&tick.adc2, HistoryTick::kAdc2}},
        {kAdc3Counts, {&tick.adc3, HistoryTick::kAdc3}},
        {kFreq, {&tick.freq, HistoryTick::kFreq}}};
    for (const auto &[column, into] : counts)
        if (!readCounts(f[column], *into.first, tick, into.second)) {
            read.misfit = notA(column, f[column], "kein Zählwert von 0 bis 65535");
            return read;
        }
    const auto sensitivity = wholeIn(f[kSensitivity], 0, 255);
    if (!sensitivity) {
        read.misfit = notA(kSensitivity, f[kSensitivity], "keine Empfindlichkeit");
        return read;
    }
    tick.sensitivity = static_cast<std::uint8_t>(*sensitivity);
    if (!f[kPwm].isEmpty()) {
        // An empty field leaves tick.pwm as it was; a written 0 is refused.
        const auto pwm = wholeIn(f[kPwm], 1, 255);
        if (!pwm) {
            read.misfit = notA(kPwm, f[kPwm], "keine PWM-Einstellung");
            return read;
        }
        tick.pwm = static_cast<std::uint8_t>(*pwm);
    }

    // What row() makes of these readings, field by field: the voltages, the answer and every
    // spelling must be its own.
    const QString written = QString::fromUtf8(row(tick, 0, zone)).chopped(kLineEnd.size());
    const QStringList expected = split(written).value_or(QStringList());
    // "1,1" seconds parse to 1100 ms but are written as "1,100", so such a row is refused here.
    // Both sides have been through split(), so a field quoted without need still passes. The first
    // column that differs is the one reported.
    for (int c = 0; c < kColumns && c < expected.size(); ++c)
        if (f[c] != expected[c]) {
            read.misfit = misfitIn(Column(c), QStringLiteral("„%1“ statt „%2“, wie das Panel es "
                                                             "zu den übrigen Werten schreibt")
                                                  .arg(shownField(f[c]), expected[c]));
            return read;
        }
    return read;
}

} // namespace historycsv
