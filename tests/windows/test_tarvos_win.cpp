// SPDX-License-Identifier: MIT
// The serial library as a Windows program sees it, run under wine by library.sh: loads
// tarvos.dll by name and runs against Linux pseudo-terminals mapped as COM ports
// (TARVOS_COM7: a peer that sends every byte back; TARVOS_COM8: one that sends it back after
// 150 ms; TARVOS_COM9: one that hangs up after 3 bytes). Prints a PASS or FAIL line for each
// case and the figures; the exit status is the number of failures. With the argument "trace"
// it makes only a few calls on COM7, for a run with TARVOS_TRACE.
#include "elapsed.h"
#include "operations.h"
#include "tarvos.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The ten operations, as tarvos.h types them, found through GetProcAddress.
struct Library {
#define TINY13_SLOT(name) decltype(&::name) name = nullptr;
    TARVOS_OPERATIONS(TINY13_SLOT)
#undef TINY13_SLOT
} lib;

int failures = 0;

void check(bool ok, const char *name, const std::string &detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, detail.empty() ? "" : ": ",
                detail.c_str());
    failures += ok ? 0 : 1;
}

// A call that hangs (a read without a time-out) ends the run with a FAIL line, not a stalled
// test.
DWORD WINAPI watchdog(void *) {
    Sleep(30000);
    std::printf("FAIL a call hung for 30 s\n");
    std::fflush(stdout);
    ExitProcess(static_cast<UINT>(failures + 1));
}

template <typename F> bool resolve(HMODULE dll, const char *name, F &slot) {
    slot = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
    return slot != nullptr;
}

} // namespace

int main(int argc, char *argv[]) {
    // "trace": a few calls only, for the trace (whose writes would blur the timing figures).
    const bool traceOnly = argc > 1 && std::strcmp(argv[1], "trace") == 0;
    if (HANDLE guard = CreateThread(nullptr, 0, watchdog, nullptr, 0, nullptr))
        CloseHandle(guard);
    HMODULE dll = LoadLibraryA("tarvos");
    if (!dll) {
        std::printf("FAIL load: tarvos.dll not found\n");
        return 1;
    }
    std::string missing;
#define TINY13_RESOLVE(name)                                                                       \
    if (!resolve(dll, #name, lib.name))                                                            \
        missing += " " #name;
    TARVOS_OPERATIONS(TINY13_RESOLVE)
#undef TINY13_RESOLVE
    const bool all = missing.empty();
    check(all, "the ten operations resolve", all ? std::string() : "missing" + missing);
    if (!all)
        return failures;

    if (traceOnly) {
        check(lib.OPENCOM("COM7:9600,N,8,1") == 1, "open COM7 with a trace");
        lib.TIMEOUTS(300);
        lib.SENDBYTE(255);
        check(lib.READBYTE() == 255, "a byte both ways with a trace");
        lib.CLOSECOM();
        return failures;
    }

    // No port open: every call returns at once and harmlessly.
    lib.CLOSECOM();
    lib.TIMEOUTS(2000);
    auto start = Clock::now();
    lib.RTS(1);
    lib.DTR(0);
    lib.SENDBYTE(56);
    lib.CLEARBUFFER();
    const int16_t none = lib.READBYTE();
    check(none == -1 && msSince(start) < 500, "no port open",
          std::to_string(none) + " after " + std::to_string(msSince(start)) + " ms");

    check(lib.OPENCOM("COM7 :9600,N,8,1") == 0, "refused settings");
    check(lib.OPENCOM("COM200:9600,N,8,1") == 0, "a COM port that is not there");

    // Bytes both ways, all 256 values, through the echoing peer.
    check(lib.OPENCOM("COM7:9600,N,8,1") == 1, "open COM7");
    lib.TIMEOUTS(300);
    lib.TIMEINIT();
    lib.DTR(0);
    lib.DTR(1);
    lib.RTS(1);
    bool same = true;
    int wrong = -1;
    for (int v = 0; v < 256; ++v) {
        lib.SENDBYTE(static_cast<int16_t>(v));
        const int16_t back = lib.READBYTE();
        if (back != v && same) {
            same = false;
            wrong = v;
        }
    }
    check(same, "all 256 byte values both ways",
          same ? "" : "first wrong: " + std::to_string(wrong));
    lib.SENDBYTE(256);
    lib.SENDBYTE(-1);
    check(lib.READBYTE() == -1, "a value outside 0 to 255 is not sent");

    // The read time-out, measured, with nothing coming: -1 after the time-out, neither
    // early nor much late (0 returns at once; to Windows all-zero time-outs mean none).
    for (const int16_t ms : {0, 1, 10, 300, 1000}) {
        lib.TIMEOUTS(ms);
        start = Clock::now();
        const int16_t timedOut = lib.READBYTE();
        const double waited = msSince(start);
        const double late = std::max(100.0, ms / 2.0);
        check(timedOut == -1 && waited >= ms - 1.0 && waited < ms + late,
              ("read time-out of " + std::to_string(ms) + " ms").c_str(),
              std::to_string(timedOut) + " after " + std::to_string(waited) + " ms");
        std::printf("FIGURE read time-out %d ms took %.1f ms\n", ms, waited);
    }
    lib.TIMEOUTS(-5);
    start = Clock::now();
    check(lib.READBYTE() == -1 && msSince(start) < 100, "a negative time-out counts as 0",
          std::to_string(msSince(start)) + " ms");

    // CLEARBUFFER drops what is waiting.
    lib.SENDBYTE(1);
    lib.SENDBYTE(2);
    Sleep(100);
    lib.CLEARBUFFER();
    lib.TIMEOUTS(100);
    check(lib.READBYTE() == -1, "CLEARBUFFER drops what is waiting");
    lib.CLOSECOM();

    // A byte that arrives in the middle of a wait ends it at once; with a time-out of 0 the
    // read does not wait for it, and takes it once it is there.
    check(lib.OPENCOM("COM8:9600,N,8,1") == 1, "open COM8");
    lib.TIMEOUTS(1000);
    lib.SENDBYTE(0x5a);
    start = Clock::now();
    const int16_t late = lib.READBYTE();
    const double lateMs = msSince(start);
    check(late == 0x5a && lateMs >= 100 && lateMs < 700, "a byte arriving mid-wait returns at once",
          std::to_string(late) + " after " + std::to_string(lateMs) + " ms");
    lib.TIMEOUTS(0);
    lib.SENDBYTE(0x5b);
    start = Clock::now();
    const int16_t notYet = lib.READBYTE();
    const double notYetMs = msSince(start);
    check(notYet == -1 && notYetMs < 100, "time-out 0: no wait for a byte still on its way",
          std::to_string(notYet) + " after " + std::to_string(notYetMs) + " ms");
    Sleep(600);
    start = Clock::now();
    const int16_t there = lib.READBYTE();
    check(there == 0x5b && msSince(start) < 100, "time-out 0: a byte waiting is returned",
          std::to_string(there) + " after " + std::to_string(msSince(start)) + " ms");
    lib.CLOSECOM();

    // DELAY: never shorter than asked, and not much longer. Its accuracy is the benchmark's
    // business: under wine a spinning thread is now and then held up for a few ms.
    std::vector<double> shortPauses, longPauses;
    double shortest = 1e9;
    for (int i = 0; i < 25; ++i) {
        const double ms = i % 5 == 4 ? 100.0 : 2.0;
        start = Clock::now();
        lib.DELAY(ms);
        const double took = msSince(start);
        shortest = std::min(shortest, took - ms);
        (ms == 2.0 ? shortPauses : longPauses).push_back(took);
    }
    std::sort(shortPauses.begin(), shortPauses.end());
    std::sort(longPauses.begin(), longPauses.end());
    const double shortMedian = shortPauses[shortPauses.size() / 2];
    const double longMedian = longPauses[longPauses.size() / 2];
    check(shortest >= -0.01, "DELAY never returns early",
          std::to_string(shortest) + " ms against the pause asked for");
    // The fault to see is a pause that waits for the system's 15.6 ms timer tick: two busy
    // cores already hold the 2 ms spin up to a median of 6 ms.
    check(shortMedian < 10 && longMedian < 115, "DELAY 2 and 100 take well under a timer tick more",
          "medians " + std::to_string(shortMedian) + " and " + std::to_string(longMedian) + " ms");
    std::printf("FIGURE DELAY 2 took median %.3f ms, DELAY 100 median %.3f ms, worst %.3f and "
                "%.3f ms\n",
                shortMedian, longMedian, shortPauses.back(), longPauses.back());

    // The peer hangs up on the third byte, before sending it back (a hang-up drops what was
    // still unread): the first two come back, then every read gives -1 well within one
    // time-out, since the port is closed.
    check(lib.OPENCOM("COM9:9600,N,8,1") == 1, "open COM9");
    lib.TIMEOUTS(1000);
    std::string reads;
    for (int v = 1; v <= 2; ++v) {
        lib.SENDBYTE(static_cast<int16_t>(v));
        reads += std::to_string(lib.READBYTE()) + " ";
    }
    lib.SENDBYTE(3);
    Sleep(200);
    start = Clock::now();
    for (int i = 0; i < 3; ++i)
        reads += std::to_string(lib.READBYTE()) + " ";
    const double goneMs = msSince(start);
    check(reads == "1 2 -1 -1 -1 " && goneMs < 900, "a vanished peer: -1 promptly, the port closed",
          reads + "in " + std::to_string(goneMs) + " ms");
    check(lib.OPENCOM("COM7:9600,N,8,1") == 1, "another port opens after that");
    lib.CLOSECOM();
    std::printf("%d failures\n", failures);
    return failures;
}
