// SPDX-License-Identifier: MIT
// A program of the library's own kind for the tests that need a fresh process (the trace is
// opened once per process) or another user: opens the port that its argument names, as the
// panel does, makes a few calls, closes it, and prints OPENCOM's result on standard output.
#include "tarvos.h"

#include <cstdio>

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fputs("usage: tarvos_probe SETTINGS\n", stderr);
        return 2;
    }
    CLOSECOM();
    const int16_t opened = OPENCOM(argv[1]);
    TIMEOUTS(300);
    TIMEINIT();
    DTR(1);
    RTS(1);
    SENDBYTE(17);
    CLOSECOM();
    std::printf("OPENCOM -> %d\n", opened);
    return 0;
}
