// SPDX-License-Identifier: MIT
#pragma once

// The settings text of OPENCOM ("COM3:9600,N,8,1") and the port numbers, parsed.

#include <optional>
#include <string>
#include <string_view>

namespace tarvos {

struct PortSettings {
    int port = 0; // the n of COM<n>, 1 to 255
    int baud = 0;
    char parity = 'N'; // 'N', 'E' or 'O' (read in either case)
    int dataBits = 8;  // 7 or 8
    int stopBits = 1;  // 1 or 2
};

// Reads "COM<n>:<baud>,<parity>,<data>,<stop>" and nothing else. The text reaches
// the library as the user typed it, so whatever does not match is refused here.
std::optional<PortSettings> parseSettings(std::string_view text);

// The n of COM<n>, wherever it is written (the settings text, a port map, tarvos-ports): 1 to
// 255 in decimal digits, no sign, no leading zero, and nothing else.
std::optional<int> parsePortNumber(std::string_view text);

// The baud rates a port can be set to.
bool isSupportedBaud(int baud);

} // namespace tarvos
