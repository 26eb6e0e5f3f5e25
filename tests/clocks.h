// SPDX-License-Identifier: MIT
#pragma once

// The clocks the tests measure with: the steady clock that the library's trace and the
// simulator's log stamp their lines with, and the process's CPU time.

#include "logline.h"

#include <sys/resource.h>

inline double steadyMs(logline::Clock::time_point at = logline::Clock::now()) {
    return std::chrono::duration<double, std::milli>(at.time_since_epoch()).count();
}

inline double cpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
