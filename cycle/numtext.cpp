// SPDX-License-Identifier: MIT
#include "numtext.h"

// Adds the blank itself, since QString::number writes only the minus.
QString numtext(std::int64_t number) {
    const QString digits = QString::number(number);
    return number < 0 ? digits : QLatin1Char(' ') + digits;
}
