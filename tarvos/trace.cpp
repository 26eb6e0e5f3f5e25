// SPDX-License-Identifier: MIT
#include "trace.h"

#include "logline.h"
#include "safetext.h"

#include <cstdio>
#include <cstdlib>

namespace tarvos {

bool Trace::openIfAsked() {
    if (!m_checked) {
        // Set before the attempt, so a failed open is not retried on every call.
        m_checked = true;
        if (std::string path = TraceFile::pathFromEnvironment(); !path.empty()) {
            m_path = std::move(path);
            std::string why;
            if (!m_file.open(m_path, why))
                complain(m_path, "cannot be opened: " + why);
        }
    }
    // Asked afresh each time, because a failed append can close the file; from then on callers
    // skip building their lines.
    return m_file.isOpen();
}

void Trace::complain(const std::string &path, const std::string &why) {
    // Once: a trace that cannot be written must not flood standard error.
    if (m_complained)
        return;
    // One flag covers both opening and writing, so at most one message appears per Trace.
    m_complained = true;
    std::fprintf(stderr, "tarvos: the trace TARVOS_TRACE=%s %s; trace lines are dropped\n",
                 safetext::quoted(path, 1024).c_str(), safetext::oneLine(why).c_str());
}

void Trace::write(std::string_view call, std::string_view argument, std::string_view result) {
    if (!openIfAsked())
        return;
    std::string event(call);
    // READBYTE passes an empty argument, giving "READBYTE -> 65"; SENDBYTE without a port gives
    // "SENDBYTE 65 -> no port".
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

} // namespace tarvos
