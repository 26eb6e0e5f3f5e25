// SPDX-License-Identifier: MIT
// The serial library as a Windows program sees it, run under wine by tarvos_wine.sh: loads
// tarvos.dll by name and runs against Linux pseudo-terminals mapped as COM ports
// (TARVOS_COM7: a peer that sends every byte back; TARVOS_COM8: one that sends it back after
// 150 ms; TARVOS_COM9: one that hangs up after 3 bytes). Prints a PASS or FAIL line for each
// case and the figures; the exit status is the number of failures. With the argument "trace"
// it makes only a few calls on COM7, for a run with TARVOS_TRACE.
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

struct Library {
    int16_t (*OPENCOM)(const char *);
    void (*CLOSECOM)();
    void (*TIMEOUTS)(int16_t);
    void (*TIMEINIT)();
    void (*DTR)(int16_t);
    void (*RTS)(int16_t);
    void (*DELAY)(double);
    void (*SENDBYTE)(int16_t);
    int16_t (*READBYTE)();
    void (*CLEARBUFFER)();
} lib{};

int failures = 0;

void check(bool ok, const char *name, const std::string &detail = {}) {
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, detail.empty() ? "" : ": ",
                detail.c_str());
    failures += ok ? 0 : 1;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename F> bool resolve(HMODULE dll, const char *name, F &slot) {
    slot = reinterpret_cast<F>(reinterpret_cast<void *>(GetProcAddress(dll, name)));
    return slot != nullptr;
}

} // namespace

int main(int argc, char *argv[]) {
    // "trace": a few calls only, for the trace (whose writes would blur the timing figures).
    const bool traceOnly = argc > 1 && std::strcmp(argv[1], "trace") == 0;
    HMODULE dll = LoadLibraryA("tarvos");
    if (!dll) {
        std::printf("FAIL load: tarvos.dll not found\n");
        return 1;
    }
    bool all = resolve(dll, "OPENCOM", lib.OPENCOM) && resolve(dll, "CLOSECOM", lib.CLOSECOM) &&
               resolve(dll, "TIMEOUTS", lib.TIMEOUTS) && resolve(dll, "TIMEINIT", lib.TIMEINIT) &&
               resolve(dll, "DTR", lib.DTR) && resolve(dll, "RTS", lib.RTS) &&
               resolve(dll, "DELAY", lib.DELAY) && resolve(dll, "SENDBYTE", lib.SENDBYTE) &&
               resolve(dll, "READBYTE", lib.READBYTE) &&
               resolve(dll, "CLEARBUFFER", lib.CLEARBUFFER);
    check(all, "the ten operations resolve");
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

    // The read time-out, measured.
    lib.TIMEOUTS(300);
    start = Clock::now();
    const int16_t timedOut = lib.READBYTE();
    const double waited = msSince(start);
    check(timedOut == -1 && waited >= 290 && waited < 600, "read time-out of 300 ms",
          std::to_string(waited) + " ms");
    std::printf("FIGURE read time-out 300 ms took %.1f ms\n", waited);

    // CLEARBUFFER drops what is waiting.
    lib.SENDBYTE(1);
    lib.SENDBYTE(2);
    Sleep(100);
    lib.CLEARBUFFER();
    lib.TIMEOUTS(100);
    check(lib.READBYTE() == -1, "CLEARBUFFER drops what is waiting");
    lib.CLOSECOM();

    // A byte that arrives in the middle of a wait ends it at once.
    check(lib.OPENCOM("COM8:9600,N,8,1") == 1, "open COM8");
    lib.TIMEOUTS(2000);
    lib.SENDBYTE(0x5a);
    start = Clock::now();
    const int16_t late = lib.READBYTE();
    const double lateMs = msSince(start);
    check(late == 0x5a && lateMs < 1000, "a byte arriving mid-wait returns at once",
          std::to_string(late) + " after " + std::to_string(lateMs) + " ms");
    lib.CLOSECOM();

    // DELAY accuracy, to a fraction of a millisecond despite the 15.6 ms timer tick. Judged by
    // the median: under wine a spinning thread is now and then held up for a few ms, which no
    // way of waiting could help.
    std::vector<double> offs;
    for (int i = 0; i < 25; ++i) {
        const double ms = i % 5 == 4 ? 100.0 : 2.0;
        start = Clock::now();
        lib.DELAY(ms);
        offs.push_back(std::fabs(msSince(start) - ms));
    }
    std::sort(offs.begin(), offs.end());
    const double median = offs[offs.size() / 2];
    check(median < 0.5, "DELAY within 0.5 ms (median)", std::to_string(median) + " ms off");
    std::printf("FIGURE DELAY off by median %.3f ms, worst %.3f ms over %zu pauses of 2 and "
                "100 ms\n",
                median, offs.back(), offs.size());

    // The peer vanishes: the calls come back promptly, the port is closed, a reopen works.
    check(lib.OPENCOM("COM9:9600,N,8,1") == 1, "open COM9");
    lib.TIMEOUTS(1000);
    for (int v = 1; v <= 3; ++v)
        lib.SENDBYTE(static_cast<int16_t>(v));
    Sleep(200);
    start = Clock::now();
    for (int i = 0; i < 5; ++i)
        lib.READBYTE();
    const double goneMs = msSince(start);
    check(goneMs < 2500, "a vanished peer: five reads come back promptly",
          std::to_string(goneMs) + " ms");
    check(lib.OPENCOM("COM7:9600,N,8,1") == 1, "another port opens after that");
    lib.CLOSECOM();
    std::printf("%d failures\n", failures);
    return failures;
}
