// SPDX-License-Identifier: MIT
#pragma once

// What tiny13-panel's command line asks for, read before anything touches a display: --help and
// --version are answered and an unknown option refused without one, on a machine with no
// desktop too. Qt's own options (-platform, -style, ...) are left to QApplication.

#include <optional>
#include <string>

struct CommandLine {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    bool history = false; // --history: the history window beside the panel
    std::string problem;  // for Refuse: what is wrong, naming the word
};

CommandLine parseCommandLine(int argc, const char *const argv[]);

// Answers what needs no window (the help, the version, a refusal) on standard output or
// standard error and gives the exit code: 0, or 2 for a refusal. Nothing for Run.
std::optional<int> answerWithoutWindow(const CommandLine &line);
