// SPDX-License-Identifier: MIT
#include "trace.h"

#include "logline.h"

#include <cstdio>
#include <cstdlib>

namespace tarvos {

bool Trace::openIfAsked() {
    if (!m_checked) {
        m_checked = true;
        if (std::string path = TraceFile::pathFromEnvironment(); !path.empty()) {
            m_path = std::move(path);
            std::string why;
            if (!m_file.open(m_path, why))
                complain(m_path, "cannot be opened: " + why);
        }
    }
    return m_file.isOpen();
}

void Trace::complain(const std::string &path, const std::string &why) {
    // Once: a trace that cannot be written must not flood standard error.
    if (m_complained)
        return;
    m_complained = true;
    std::fprintf(stderr, "tarvos: the trace TARVOS_TRACE=%s %s; trace lines are dropped\n",
                 path.c_str(), why.c_str());
}

void Trace::write(std::string_view call, std::string_view argument, std::string_view result) {
    if (!openIfAsked())
        return;
    std::string event(call);
    if (!argument.empty()) {
        event += ' ';
        event += argument;
    }
    if (!result.empty()) {
        event += " -> ";
        event += result;
    }
    std::string why;
    if (!m_file.append(logline::format(logline::Clock::now(), event), why))
        complain(m_path, "cannot be written: " + why);
}

std::string quoted(const char *text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    std::size_t i = 0;
    for (; text[i] != '\0' && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    out += '"';
    if (text[i] != '\0')
        out += "...";
    return out;
}

} // namespace tarvos
