// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <limits>

// Narrows to 16 bits, saturating: a wrapped value would turn a large reading negative.
constexpr std::int16_t saturateToInt16(std::int64_t value) {
    if (value > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    if (value < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(value);
}
