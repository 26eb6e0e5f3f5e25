// SPDX-License-Identifier: MIT
#pragma once

// Time taken, as the tests measure it on the steady clock: for programs of both systems, with
// no Qt (the Windows library test has none).

#include <chrono>

// Milliseconds since `start`.
inline double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
