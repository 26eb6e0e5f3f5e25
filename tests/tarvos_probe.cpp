// SPDX-License-Identifier: MIT
// A program of the library's own kind for the tests that need a fresh process (the trace is
// opened once per process) or another user: opens the port that its argument names, as the
// panel does, makes a few calls, closes it, and prints OPENCOM's result on standard output.
// With a count it does so that many times; with --exit-while-open it ends right after the
// open, without CLOSECOM and without the library's clean-up, as a program that crashed; with
// --reason it prints LASTREASON on a line of its own after a failed open.
#include "tarvos.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char *argv[]) {
    if (argc < 2 || argc > 3) {
        std::fputs("usage: tarvos_probe SETTINGS [ROUNDS | --exit-while-open | --reason]\n",
                   stderr);
        return 2;
    }
    const bool exitWhileOpen = argc == 3 && std::strcmp(argv[2], "--exit-while-open") == 0;
    const bool reason = argc == 3 && std::strcmp(argv[2], "--reason") == 0;
    const int rounds = argc == 3 && !exitWhileOpen && !reason ? std::atoi(argv[2]) : 1;
    for (int i = 0; i < rounds; ++i) {
        CLOSECOM();
        const int16_t opened = OPENCOM(argv[1]);
        if (exitWhileOpen) {
            std::printf("OPENCOM -> %d\n", opened);
            std::fflush(stdout);
            ::_exit(0);
        }
        if (reason && opened == 0)
            std::printf("LASTREASON %s\n", LASTREASON());
        TIMEOUTS(300);
        TIMEINIT();
        DTR(1);
        RTS(1);
        SENDBYTE(17);
        CLOSECOM();
        std::printf("OPENCOM -> %d\n", opened);
    }
    return 0;
}
