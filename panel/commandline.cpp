// SPDX-License-Identifier: MIT
#include "commandline.h"

#include "safetext.h"

#include <array>
#include <cstdio>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Qt's own options, which QApplication takes out of the command line: with a value, then alone.
constexpr std::array<std::string_view, 14> kQtOptionsWithValue = {
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",
    "style",         "stylesheet",
    "session",       "display",
    "geometry",      "title"};
// Each of these stands alone: in the list above, it would make the parser swallow the word after
// it.
constexpr std::array<std::string_view, 4> kQtFlags = {"reverse", "widgetcount", "nograb", "dograb"};

// N is deduced, so the lists of 14 and of 4 names share this; only a whole, exact name matches.
template <std::size_t N>
bool among(const std::array<std::string_view, N> &list, std::string_view w) {
    for (const std::string_view name : list)
        if (name == w)
            return true;
    return false;
}

constexpr const char kUsage[] =
    "usage: tiny13-panel [--history]\n"
    "The front panel of a Tiny13 board on a serial port: type the port's number, press\n"
    "\"Open COM\", and it shows ADC2, ADC3 and the frequency every 1100 ms.\n"
    "\n"
    "  --history   open the history window beside the panel\n"
    "  --version   show the version\n"
    "  --help      show this text\n"
    "\n"
    "TARVOS_COM<n> names the device of COM<n>; TARVOS_COM3=sim is the simulated board.\n"
    "See man tiny13-panel.\n";

#ifdef _WIN32
// A program of the Windows GUI subsystem has no console of its own: started from one, it
// answers there; where its output is already redirected, that stays.
void reachConsole() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // Without a console at the parent AttachConsole fails, and the streams stay as they are.
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}
#endif

} // namespace

// Reads from left to right, and the first help, version or refusal ends it: "--help --bogus" gives
// Help, "--bogus --help" gives Refuse. Falling out of the loop leaves the action at Run.
CommandLine parseCommandLine(int argc, const char *const argv[]) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--help" || word == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (word == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (word == "--history") {
            line.history = true;
            continue;
        }
        // Qt reads its options with one dash or two.
        std::string_view name = word;
        // Two dashes are tried first: the other way round "--style" would become "-style" and
        // match no name.
        if (name.starts_with("--"))
            name.remove_prefix(2);
        else if (name.starts_with("-"))
            name.remove_prefix(1);
        // A shorter name shows that a dash was taken off, so a bare "reverse" is refused as an
        // unexpected argument.
        if (name.size() < word.size() && among(kQtFlags, name))
            continue;
        // Set ahead for both refusals below; an option that has its value puts it back to Run.
        line.action = CommandLine::Action::Refuse;
        if (name.size() < word.size() && among(kQtOptionsWithValue, name)) {
            if (i + 1 < argc) {
                line.action = CommandLine::Action::Run;
                // The value is stepped over unread, so in "-title --help" the second word is a
                // title and asks for no help.
                ++i;
                continue;
            }
            line.problem = safetext::quoted(word, 60) + " needs a value";
        } else {
            line.problem = (word.starts_with("-") ? "unknown option " : "unexpected argument ") +
                           safetext::quoted(word, 60);
        }
        return line;
    }
    return line;
}

std::optional<int> answerWithoutWindow(const CommandLine &line) {
    // Leaves before reachConsole, so a normal start attaches no console.
    if (line.action == CommandLine::Action::Run)
        return std::nullopt;
#ifdef _WIN32
    reachConsole();
#endif
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case CommandLine::Action::Version:
        // TINY13_VERSION must be a string literal, since it is joined to its neighbours at compile
        // time.
        std::fputs("tiny13-panel " TINY13_VERSION "\n", stdout);
        return 0;
    // Only Refuse gets here, as Run has returned above.
    default:
        std::fprintf(stderr, "tiny13-panel: %s; try tiny13-panel --help\n", line.problem.c_str());
        return 2;
    }
}
