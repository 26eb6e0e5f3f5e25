// SPDX-License-Identifier: MIT
#pragma once

#include "tracefile.h"

#include <string>
#include <string_view>

namespace tarvos {

// Appends one line per library call to the file named by $TARVOS_TRACE; without it, nothing.
// The line format is logline's: "<steady ms> <call> <argument> -> <result>".
class Trace {
public:
    Trace() = default;
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    // Opens the file that $TARVOS_TRACE names, on the first call only; true while it is open.
    bool openIfAsked();
    // An empty argument or result is left out. A line that cannot be written is dropped.
    void write(std::string_view call, std::string_view argument = {}, std::string_view result = {});

private:
    void complain(const std::string &path, const std::string &why);

    bool m_checked = false;
    bool m_complained = false;
    std::string m_path;
    TraceFile m_file;
};

} // namespace tarvos
