#pragma once

#include <string>
#include <string_view>

namespace tarvos {

// Appends one line per library call to the file named by $TARVOS_TRACE; without it, nothing.
class Trace {
public:
    Trace() = default;
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;
    ~Trace();

    bool enabled();
    // "<monotonic ms> <call> <argument> -> <result>"; an empty argument or result is left out.
    void write(std::string_view call, std::string_view argument = {}, std::string_view result = {});

private:
    bool m_checked = false;
    int m_fd = -1;
};

// Printable ASCII as is, everything else as \xNN, at most `limit` bytes shown.
std::string quoted(const char *text, std::size_t limit = 120);

} // namespace tarvos
