// SPDX-License-Identifier: MIT
#pragma once

// The port map: which device COM<n> names on a system without COM names. One mapping a line,
//   COM3 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0
// blank lines and lines starting with # allowed, spaces around = optional, n from 1 to 255,
// the device an absolute path, or sim (in any case): the simulated board inside the library.
// A # after a blank ends the line's text ("COM3 = sim  # the demo"); a # inside a path is the
// path's. The user's map
// is $XDG_CONFIG_HOME/tarvos/ports (~/.config/tarvos/ports without it), the system's
// /etc/tarvos/ports ($TARVOS_SYSTEM_PORTS names another, for tests and unusual installs).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvos {

// The device name of the simulated board inside the library: no file, no device.
inline constexpr std::string_view kSimDevice = "sim";
// Whether a device's name is that one, in any case ("Sim", "SIM").
bool isSimName(std::string_view device);

struct MapEntry {
    int port = 0;
    std::string device;
    int line = 0;
};

// A bad line whose COM number could be read: it was meant for that port.
struct SkippedLine {
    int port = 0;
    int line = 0;
    std::string problem;
};

struct PortMap {
    std::string path;
    bool present = false;              // the file is there
    std::string unreadable;            // why it could not be read whole; empty when it could
    std::vector<MapEntry> entries;     // the good lines, in order; none when unreadable
    std::vector<std::string> problems; // "path:line: what is wrong", one per bad line, capped
    std::vector<SkippedLine> skipped;  // the bad lines that name their port, all of them
};

// A map is a few lines; anything larger is not one (a device, a log written by mistake).
inline constexpr std::size_t kMaxMapBytes = 1024 * 1024;
// Bad lines told one by one; the rest are counted in one more problem.
inline constexpr std::size_t kMaxMapProblems = 20;

// One line: the mapping, or what is wrong with it in `problem`; neither for a blank line or a
// comment. For a bad line, `port` gets the COM number it names, when that can be read (0 when
// not).
std::optional<MapEntry> parseMapLine(std::string_view line, std::string &problem);
std::optional<MapEntry> parseMapLine(std::string_view line, std::string &problem, int &port);

// The entry for `port`, if the map has one.
const MapEntry *findEntry(const PortMap &map, int port);
// The first bad line meant for `port`, if the map has one.
const SkippedLine *findSkipped(const PortMap &map, int port);

#ifndef _WIN32
// A map file's text, read whole without waiting: only a regular file of at most kMaxMapBytes
// is read, so a FIFO, a terminal or /dev/zero named as a map can neither hang nor flood the
// reader. A leading UTF-8 byte-order mark (Windows editors write one) is dropped.
struct MapText {
    bool present = false;   // something is there
    std::string unreadable; // why it cannot be read whole; empty when it could
    std::string text;
};
MapText readMapText(const std::string &path);

// Reads a map file; a missing file is an empty map, not a problem. A COM number given twice
// counts the first time only.
PortMap readPortMap(const std::string &path);

// Relative values of XDG_CONFIG_HOME and HOME are ignored, as the XDG base directory rules
// say; without a usable HOME the home folder comes from the password database. Empty when
// there is none.
std::string userMapPath();
std::string systemMapPath();
#endif

} // namespace tarvos
