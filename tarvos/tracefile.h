// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace tarvos {

// The trace's file, opened for appending. Neither opening nor writing ever waits: a serial call
// must not block on its trace (a FIFO nobody reads, a stalled terminal).
class TraceFile {
public:
    TraceFile() = default;
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;
    ~TraceFile();

    // The path that TARVOS_TRACE names, in UTF-8 on Windows; empty when it is unset.
    static std::string pathFromEnvironment();
    // False with the reason in `why` when the file cannot be opened.
    bool open(const std::string &path, std::string &why);
    bool isOpen() const;
    // Writes the whole line or nothing of it; false with the reason when it cannot. A reader
    // that has gone from a pipe is such a failure, never a signal to the host.
    bool append(std::string_view line, std::string &why);

private:
#ifdef _WIN32
    void *m_handle = nullptr;
#else
    long writeLine(std::string_view line);

    int m_fd = -1;
    bool m_mayRaiseSigpipe = false; // a pipe, FIFO or socket
#endif
};

} // namespace tarvos
