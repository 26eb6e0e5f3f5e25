// SPDX-License-Identifier: MIT
// tiny13-sim: a simulated Tiny13 board on a pseudo-terminal.
#include "boardoptions.h"
#include "simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>
#include <string>

namespace {

// Turns the command line into simulator and board options, opens the pseudo-terminal and serves it
// until a signal asks for the end. Parsing comes first, so a bad option ends with status 2 before
// a device, link or log exists. The signal handlers go in before start(), so an interrupt after
// the link is made still leaves through run() and the destructor that removes it. Handler and loop
// share only this flag, which run() tests on each pass and between bytes.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag, since little else is allowed in a signal handler; a poll it interrupts fails
// with EINTR, and run() then tests the flag again.
void onSignal(int) {
    g_stop = 1;
}

// The three %g take their figures from BoardModel in the order shortest, longest, default.
void usage(std::FILE *to) {
    std::fprintf(
        to,
        "usage: tiny13-sim [options]\n"
        "Opens a pseudo-terminal, prints its device on the first line, and answers there as a\n"
        "Tiny13 board does. Point the panel at it with TARVOS_COM3=<device>.\n"
        "  --link PATH   keep a symbolic link PATH to the device while running\n"
        "  --adc2 N      fix the ADC2 reading (0-65535); default a slowly turned potentiometer\n"
        "  --adc3 N      fix the ADC3 reading; default the PWM output through an RC filter\n"
        "  --freq N      fix the frequency reading; default a source near 1000 that wanders\n"
        "  --seed N      seed of the noise (default 1)\n"
        "  --rc-tau S    the RC filter's time constant in seconds, %g to %g (default %g)\n"
        "  --log FILE    append every byte in and out, with a monotonic time in ms\n"
        "  --baud N      pace bytes as on an 8N1 line at N baud (default 9600; 0: no pacing)\n"
        "  --latency-ms L  release reply bytes only at the ticks of a free-running L ms clock,\n"
        "                as a USB adapter's latency timer does (16: an FTDI's default, 1: its\n"
        "                low-latency setting, 0.125: a high-speed adapter's microframes)\n"
        "  --pace sleep|spin  wait for the line by sleeping (default) or by busy-waiting, which\n"
        "                keeps the simulator's own scheduling out of a benchmark's figures\n"
        "  --silent      never answer\n"
        "  --stray N     add one stray byte to every Nth reply\n"
        "  --cut N       drop the last byte of every Nth reply\n"
        "  --help        show this text\n",
        BoardModel::kShortestRcTau.count(), BoardModel::kLongestRcTau.count(),
        BoardModel::kRcTimeConstant.count());
}

// Accepts a whole decimal number from lo to hi, both included: "9600" passes, "9600x" fails
// because end stops at the x. out is written even when the result is false.
bool number(const char *text, long lo, long hi, long &out) {
    char *end = nullptr;
    // strtol never clears errno, so a value left by an earlier call would fail a good number.
    errno = 0;
    out = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char *argv[]) {
    // The values 1 to 14 stay clear of getopt_long's own results, such as -1 at the end and '?'
    // (63) for an error.
    enum {
        kLink = 1,
        kAdc2,
        kAdc3,
        kFreq,
        kSeed,
        kLog,
        kBaud,
        kSilent,
        kStray,
        kCut,
        kRcTau,
        kLatency,
        kPace,
        kHelp
    };
    const option longOptions[] = {{"link", required_argument, nullptr, kLink},
                                  {"adc2", required_argument, nullptr, kAdc2},
                                  {"adc3", required_argument, nullptr, kAdc3},
                                  {"freq", required_argument, nullptr, kFreq},
                                  {"seed", required_argument, nullptr, kSeed},
                                  {"log", required_argument, nullptr, kLog},
                                  {"baud", required_argument, nullptr, kBaud},
                                  {"silent", no_argument, nullptr, kSilent},
                                  {"stray", required_argument, nullptr, kStray},
                                  {"cut", required_argument, nullptr, kCut},
                                  {"rc-tau", required_argument, nullptr, kRcTau},
                                  {"latency-ms", required_argument, nullptr, kLatency},
                                  {"pace", required_argument, nullptr, kPace},
                                  {"help", no_argument, nullptr, kHelp},
                                  {nullptr, 0, nullptr, 0}};

    Simulator::Options options;
    BoardOptions board;
    int opt;
    int index = 0;
    // Silences getopt's own messages, as the loop prints its own.
    opterr = 0;
    while ((opt = getopt_long(argc, argv, "", longOptions, &index)) != -1) {
        long v = 0;
        bool ok = true;
        switch (opt) {
        case kLink:
            options.linkPath = optarg;
            break;
        case kLog:
            options.logPath = optarg;
            break;
        case kAdc2:
        case kAdc3:
        case kFreq:
        case kSeed:
        case kSilent:
        case kStray:
        case kCut:
        case kRcTau:
            // index is the table row getopt_long matched, so an abbreviated option still arrives
            // under its full name. --silent leaves optarg null, hence the fallback.
            ok = applyBoardOption(longOptions[index].name, optarg ? optarg : "", board);
            break;
        case kBaud:
            ok = number(optarg, 0, 4000000, v);
            options.baud = int(v);
            break;
        case kLatency: {
            char *end = nullptr;
            const double ms = std::strtod(optarg, &end);
            // Zero is refused, and so is NaN, which fails both comparisons; going without the
            // latency clock means leaving the option out.
            ok = end != optarg && *end == '\0' && ms > 0 && ms <= 1000;
            options.latency = std::chrono::duration<double, std::milli>(ms);
            break;
        }
        case kPace:
            ok = std::string(optarg) == "sleep" || std::string(optarg) == "spin";
            options.spin = std::string(optarg) == "spin";
            break;
        case kHelp:
            usage(stdout);
            return 0;
        default:
            ok = false;
            break;
        }
        if (!ok) {
            // optind has already moved past the long option and its value: "--baud x" reports x,
            // "--baud=x" the whole word.
            std::fprintf(stderr, "tiny13-sim: bad option or value: %s\n", argv[optind - 1]);
            usage(stderr);
            return 2;
        }
    }
    // getopt_long moves plain words behind the options, so one given between options is found here
    // too.
    if (optind < argc) {
        std::fprintf(stderr, "tiny13-sim: unexpected argument: %s\n", argv[optind]);
        usage(stderr);
        return 2;
    }

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A closed terminal ends it as cleanly, link removed.
    sigaction(SIGHUP, &sa, nullptr);
    // If the reader of stdout has gone, the printf below then fails instead of killing the process
    // with the link left behind.
    std::signal(SIGPIPE, SIG_IGN);

    // Both must be set before the constructor, which copies the options.
    options.model = board.model;
    options.faults = board.faults;
    Simulator sim(options);
    if (!sim.start())
        return 1;
    std::printf("%s\n", sim.devicePath().c_str());
    // Into a pipe stdout is fully buffered: without the flush, a script waiting for the device
    // name would not get it while run() serves.
    std::fflush(stdout);
    sim.run(g_stop);
    return 0;
}
