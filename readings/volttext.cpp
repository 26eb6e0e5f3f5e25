// SPDX-License-Identifier: MIT
#include "volttext.h"

QString voltnumber(double volts, const QString &decimalPoint) {
    QString number = QLocale::c().toString(volts, 'f', 2);
    number.replace(QLatin1Char('.'), decimalPoint);
    return number;
}

QString volttext(double volts, const QLocale &locale) {
    // Only the decimal separator comes from the locale: the digits stay ASCII digits, as in
    // the "0.00" pattern, whatever digits the locale writes.
    return QLatin1Char(' ') + voltnumber(volts, locale.decimalPoint()) + QStringLiteral(" V   ");
}
