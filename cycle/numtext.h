// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>

// Decimal text with one leading blank for a number that is not negative, a minus sign
// otherwise; no grouping. 7 gives " 7", -3 gives "-3".
QString numtext(std::int64_t number);
