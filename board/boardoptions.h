// SPDX-License-Identifier: MIT
#pragma once

#include "boardprotocol.h"

#include <optional>
#include <string>
#include <string_view>

// The options of the board itself, the same for tiny13-sim and for the board that the serial
// library runs in-process: --adc2, --adc3, --freq, --seed, --rc-tau (each with a value),
// --silent, --stray and --cut.
struct BoardOptions {
    BoardModel::Options model;
    BoardProtocol::Faults faults;
    std::string logPath; // --log: only in an option text, see parseBoardOptions
};

// Whether `name` (without its dashes) is a board option, and whether it takes a value.
bool isBoardOption(std::string_view name, bool &takesValue);

// Applies one board option; false when its value is out of range or not a number.
bool applyBoardOption(std::string_view name, std::string_view value, BoardOptions &options);

// Reads a whole option text, "--adc2 512 --silent --log \"C:\My logs\board.log\"": the board
// options and --log FILE, separated by blanks; double quotes hold a value with blanks
// together. The options, or in `error` the word that is wrong.
std::optional<BoardOptions> parseBoardOptions(std::string_view text, std::string &error);
