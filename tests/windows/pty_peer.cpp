// SPDX-License-Identifier: MIT
// The other end of a pseudo-terminal for the Windows library test under wine: prints the
// device, then sends back every byte it receives, each after --delay-ms, and after
// --hangup-after bytes closes its end, as an unplugged adapter would.
#include "pty.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char *argv[]) {
    int delayMs = 0, hangupAfter = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--delay-ms") == 0)
            delayMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--hangup-after") == 0)
            hangupAfter = std::atoi(argv[i + 1]);
    }
    Pty pty;
    if (!pty.ok())
        return 1;
    std::printf("%s\n", pty.slave().c_str());
    std::fflush(stdout);
    int seen = 0;
    for (;;) {
        const QByteArray got = pty.read(1, std::chrono::milliseconds(60000));
        if (got.isEmpty())
            continue;
        seen += static_cast<int>(got.size());
        if (hangupAfter >= 0 && seen >= hangupAfter) {
            pty.closeMaster();
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        pty.write(got);
    }
}
