// SPDX-License-Identifier: MIT
#pragma once

// One line of the library's trace and of the simulator's log:
//   "<ms> <event>\n"
// where ms is the steady clock's reading in milliseconds with exactly three decimals and a
// decimal point whatever the locale, and event is the rest of the line. Header-only, so that
// the simulator shares it without linking the library.

#include <charconv>
#include <chrono>
#include <string>
#include <string_view>

namespace logline {

using Clock = std::chrono::steady_clock;

// Numbers in the locale-independent shortest form: 300, 2, 0.5, -1, nan.
inline std::string number(double value) {
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

inline std::string stamp(Clock::time_point at) {
    const double ms = std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, ms, std::chars_format::fixed, 3).ptr;
    return std::string(text, end);
}

inline std::string format(Clock::time_point at, std::string_view event) {
    std::string line = stamp(at);
    line += ' ';
    line += event;
    line += '\n';
    return line;
}

} // namespace logline
