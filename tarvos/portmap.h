// SPDX-License-Identifier: MIT
#pragma once

// The port map: which device COM<n> names on a system without COM names. One mapping a line,
//   COM3 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
// blank lines and lines starting with # allowed, spaces around = optional, n from 1 to 255,
// the device an absolute path, or sim: the simulated board inside the library. The user's map
// is $XDG_CONFIG_HOME/tarvos/ports (~/.config/tarvos/ports without it), the system's
// /etc/tarvos/ports ($TARVOS_SYSTEM_PORTS names another, for tests and unusual installs).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvos {

// The device name of the simulated board inside the library: no file, no device.
inline constexpr std::string_view kSimDevice = "sim";

struct MapEntry {
    int port = 0;
    std::string device;
    int line = 0;
};

struct PortMap {
    std::string path;
    bool present = false;              // the file is there
    std::string unreadable;            // why it could not be read; empty when it could
    std::vector<MapEntry> entries;     // the good lines, in order
    std::vector<std::string> problems; // "path:line: what is wrong", one per bad line
};

// One line: the mapping, or what is wrong with it in `problem`; neither for a blank line or a
// comment.
std::optional<MapEntry> parseMapLine(std::string_view line, std::string &problem);

// Reads a map file; a missing file is an empty map, not a problem. A COM number given twice
// counts the first time only.
PortMap readPortMap(const std::string &path);

std::string userMapPath();
std::string systemMapPath();

// The entry for `port`, if the map has one.
const MapEntry *findEntry(const PortMap &map, int port);

// A port number as in the settings text: 1 to 255, decimal digits, no leading zero.
std::optional<int> parsePortNumber(std::string_view text);

} // namespace tarvos
