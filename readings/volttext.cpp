// SPDX-License-Identifier: MIT
#include "volttext.h"

#include <charconv>
#include <cmath>

char *voltdigits(char *at, double volts) {
    // Correctly rounded, as Qt's 'f' is; only a negative zero Qt writes without its sign.
    if (volts == 0)
        volts = 0;
    return std::to_chars(at, at + 32, volts, std::chars_format::fixed, 2).ptr;
}

double shownvolts(double volts) {
    // Away from a half, the hundredths' product rounds as the digits do, and k / 100 is the
    // double nearest "k/100"; near a half the digits decide.
    const double hundredths = volts * 100;
    if (std::abs(hundredths - std::floor(hundredths) - 0.5) > 1e-6)
        return std::round(hundredths) / 100;
    char digits[32];
    double shown = 0;
    std::from_chars(digits, voltdigits(digits, volts), shown);
    return shown;
}

QString voltnumber(double volts, const QString &decimalPoint) {
    char digits[32];
    QString number = QString::fromLatin1(digits, voltdigits(digits, volts) - digits);
    number.replace(QLatin1Char('.'), decimalPoint);
    return number;
}

QString volttext(double volts, const QLocale &locale) {
    // Only the decimal separator comes from the locale: the digits stay ASCII digits, as in
    // the "0.00" pattern, whatever digits the locale writes.
    return QLatin1Char(' ') + voltnumber(volts, locale.decimalPoint()) + QStringLiteral(" V   ");
}
