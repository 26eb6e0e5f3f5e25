#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tarvos {

Trace::~Trace() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Trace::enabled() {
    if (!m_checked) {
        m_checked = true;
        if (const char *path = std::getenv("TARVOS_TRACE"); path && *path)
            m_fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    return m_fd >= 0;
}

void Trace::write(std::string_view call, std::string_view argument, std::string_view result) {
    if (!enabled())
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
    std::string line = stamp;
    line += ' ';
    line += call;
    if (!argument.empty()) {
        line += ' ';
        line += argument;
    }
    if (!result.empty()) {
        line += " -> ";
        line += result;
    }
    line += '\n';
    // One write per line, so the file stays whole even if the program dies.
    [[maybe_unused]] auto n = ::write(m_fd, line.data(), line.size());
}

std::string quoted(const char *text, std::size_t limit) {
    std::string out = "\"";
    std::size_t i = 0;
    for (; text[i] != '\0' && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    out += '"';
    if (text[i] != '\0')
        out += "...";
    return out;
}

} // namespace tarvos
