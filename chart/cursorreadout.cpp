// SPDX-License-Identifier: MIT
#include "cursorreadout.h"

#include "timetexts.h"
#include "volttext.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace {

// Turns the cursors' ticks into a table of texts. cursorReadout() writes the header, then a row
// for each cursor with a valid tick through cell(), and last the row from difference() when both
// have one. The header and the rows pass over the series in the same order with the same filter,
// so a column means the same in each row; plainText() relies on this when it pairs a cell with its
// name in row 0.
const QString kMissing = QStringLiteral("–");
const QString kNoAnswer = QStringLiteral("keine Antwort");

QString volts(double v) {
    return voltnumber(v, QLocale().decimalPoint()) + QStringLiteral(" V");
}

// With its sign: "+0,60 V", "-1,20 V", "0,00 V".
QString signedVolts(double v) {
    // Under half a hundredth of a volt counts as zero and is passed on as 0.0, so that -0.003
    // shows neither a plus nor a minus.
    const bool zero = std::abs(v) < 0.005;
    return (zero || v < 0 ? QString() : QStringLiteral("+")) + volts(zero ? 0.0 : v);
}

// A minus comes from the number itself; zero gets no sign.
QString signedNumber(int v) {
    return (v > 0 ? QStringLiteral("+") : QString()) + QString::number(v);
}

// A measured series without a value reads as no answer, a PWM without one as a dash. Pwm leaves
// the switch for the return below it.
QString cell(const HistoryTick &t, Series s) {
    switch (s) {
    case Series::Adc2:
        return t.adc2Volts() ? volts(*t.adc2Volts()) : kNoAnswer;
    case Series::Adc3:
        return t.adc3ShownVolts()
                   ? QStringLiteral("%1 (×%2)").arg(volts(*t.adc3ShownVolts())).arg(t.sensitivity)
                   : kNoAnswer;
    case Series::Freq:
        return t.freqKHz() ? QString::number(*t.freqKHz()) + QStringLiteral(" kHz") : kNoAnswer;
    case Series::Pwm:
        break;
    }
    return t.pwmSetting() ? QString::number(*t.pwmSetting()) : kMissing;
}

// Second minus first: a PWM of 40 at `a` and 25 at `b` gives -15. Where either value is missing
// the name stays and a dash follows.
QString difference(const HistoryTick &a, const HistoryTick &b, Series s) {
    const auto va = seriesValue(a, s), vb = seriesValue(b, s);
    switch (s) {
    case Series::Adc2:
        return QStringLiteral("ΔU ") + (va && vb ? signedVolts(*vb - *va) : kMissing);
    case Series::Adc3: {
        QString d = QStringLiteral("ΔU ") + (va && vb ? signedVolts(*vb - *va) : kMissing);
        // As shown: a different sensitivity makes the difference one of the display too.
        if (va && vb && a.sensitivity != b.sensitivity)
            d += QStringLiteral(" (×%1 → ×%2)").arg(a.sensitivity).arg(b.sensitivity);
        return d;
    }
    case Series::Freq:
        return QStringLiteral("Δf ") +
               (va && vb ? signedNumber(int(*vb - *va)) + QStringLiteral(" kHz") : kMissing);
    case Series::Pwm:
        break;
    }
    return QStringLiteral("ΔPWM ") + (va && vb ? signedNumber(int(*vb - *va)) : kMissing);
}

const char *columnName(Series s) {
    switch (s) {
    case Series::Adc2:
        return "ADC2";
    case Series::Adc3:
        return "ADC3";
    case Series::Freq:
        return "Frequenz";
    case Series::Pwm:
        break;
    }
    return "PWM";
}

} // namespace

QString CursorReadout::plainText() const {
    QStringList lines;
    // Row 0 and column 0 hold names, so both loops start at 1; a table with only its header gives
    // an empty text.
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QStringList parts;
        for (qsizetype c = 1; c < rows[r].size(); ++c)
            parts << rows[0][c] + QLatin1Char(' ') + rows[r][c];
        lines << rows[r][0] + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

CursorReadout cursorReadout(const HistoryStore &store, const ChartCursors &cursors,
                            const ShownSeries &shown) {
    CursorReadout out;
    QStringList header{QString(), QStringLiteral("Zeit")};
    for (std::size_t k = 0; k < kSeriesCount; ++k)
        if (shown[k])
            header << QString::fromUtf8(columnName(Series(k)));
    out.rows << header;
    // Null until a cursor's tick is found. The pointers lead into the store's own ticks and are
    // used only within this call.
    std::array<const HistoryTick *, ChartCursors::kCount> at{};
    for (int i = 0; i < ChartCursors::kCount; ++i) {
        const auto tick = cursors.tick(i);
        if (!tick || *tick >= store.size())
            continue;
        const HistoryTick &t = store.ticks()[*tick];
        at[std::size_t(i)] = &t;
        QStringList row{QStringLiteral("Cursor %1").arg(i + 1), clockText(t.wallMs)};
        for (std::size_t k = 0; k < kSeriesCount; ++k)
            if (shown[k])
                row << cell(t, Series(k));
        out.rows << row;
    }
    // Taken in the cursors' order, not in time's: cursor 1 at 9000 ms and cursor 2 at 4000 ms give
    // -5000. The session clock is used here, the wall clock only for the rows' times.
    if (at[0] && at[1]) {
        const HistoryTick &a = *at[0], &b = *at[1];
        QStringList row{QStringLiteral("Differenz"),
                        QStringLiteral("Δt ") + durationText(b.sessionMs - a.sessionMs, true)};
        for (std::size_t k = 0; k < kSeriesCount; ++k)
            if (shown[k])
                row << difference(a, b, Series(k));
        out.rows << row;
    }
    return out;
}
