// SPDX-License-Identifier: MIT
#pragma once

// The port map: which device COM<n> names, on every system in the same words. One mapping a
// line,
//   COM3 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0   (Linux)
//   COM3 = COM5                                                             (Windows)
// blank lines and lines starting with # allowed, spaces around = optional, n from 1 to 255,
// the device sim (in any case) for the simulated board inside the library, else the system's:
// an absolute path on Linux; on Windows a COM port (COM5) or a device path (\\.\COM5).
// A # after a blank ends the line's text ("COM3 = sim  # the demo"); a # inside a path is the
// path's.
// Where the maps are, first match winning:
//   Linux: the user's $XDG_CONFIG_HOME/tarvos/ports (~/.config/tarvos/ports without it), the
//          system's /etc/tarvos/ports;
//   Windows: the policy value Ports under HKLM\Software\Policies\Tiny13 Panel (its strings
//          the lines), the user's %APPDATA%\tarvos\ports.txt, the machine's
//          %ProgramData%\tarvos\ports.txt.
// $TARVOS_SYSTEM_PORTS names another system map, for tests and unusual installs.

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
    std::string path;                  // the file, or the policy value, that it was read from
    bool present = false;              // the file is there
    std::string unreadable;            // why it could not be read whole; empty when it could
    std::vector<MapEntry> entries;     // the good lines, in order; none when unreadable
    std::vector<std::string> problems; // "path:line: what is wrong", one per bad line, capped
    std::vector<SkippedLine> skipped;  // the bad lines that name their port, all of them
};

// A map is a few lines; anything larger is not one (a device, a log written by mistake).
inline constexpr std::size_t kMaxMapBytes = 1024 * 1024;
// What a map larger than that is told as.
std::string tooLargeForAMap();
// Bad lines told one by one; the rest are counted in one more problem.
inline constexpr std::size_t kMaxMapProblems = 20;

// One line: the mapping, or what is wrong with it in `problem`; neither for a blank line or a
// comment. For a bad line, `port` gets the COM number it names, when that can be read (0 when
// not). The device comes back in the one spelling the system reads (sim, COM5).
std::optional<MapEntry> parseMapLine(std::string_view line, std::string &problem);
std::optional<MapEntry> parseMapLine(std::string_view line, std::string &problem, int &port);

// Per system: the device that a map line's text names, in the system's one spelling (an
// absolute path as it is on Linux, COM5 for com5 on Windows), or nothing when the text names
// no device there; and what a device must be, for the problem told.
std::optional<std::string> mapDevice(std::string_view written);
std::string_view deviceRule();

// The line that maps `port` to `device`, as tarvos-ports writes it.
std::string mapLine(int port, std::string_view device);

// A map's lines, numbered from 1; `path` names it in the problems. A COM number given twice
// counts the first time only.
PortMap parsePortMap(const std::string &path, std::string_view text);

// The entry for `port`, if the map has one.
const MapEntry *findEntry(const PortMap &map, int port);
// The first bad line meant for `port`, if the map has one.
const SkippedLine *findSkipped(const PortMap &map, int port);

// A map file's text, read whole without waiting: only a regular file of at most kMaxMapBytes
// is read, so a FIFO, a terminal or a device named as a map can neither hang nor flood the
// reader. A leading UTF-8 byte-order mark (Windows editors write one) is dropped.
struct MapText {
    bool present = false;   // something is there
    std::string unreadable; // why it cannot be read whole; empty when it could
    std::string text;
};
MapText readMapText(const std::string &path);
// Per system: the same, the byte-order mark left in.
MapText readMapFile(const std::string &path);

// Reads a map file; a missing file is an empty map, not a problem.
PortMap readPortMap(const std::string &path);

// The user's map and the system's (on Windows the machine's); the user's is empty when there
// is none. On Linux relative values of XDG_CONFIG_HOME and HOME are ignored, as the XDG base
// directory rules say; without a usable HOME the home folder comes from the password database.
std::string userMapPath();
std::string systemMapPath();

// Every map, read now, in the order that COM<n> is looked up in.
std::vector<PortMap> readMapsInOrder();

#ifdef _WIN32
// The policy value, as Group Policy writes it (REG_MULTI_SZ, one line a string; REG_SZ is
// taken as lines too); named as its path in the problems.
inline constexpr std::string_view kPolicyKey = "Software\\Policies\\Tiny13 Panel";
inline constexpr std::string_view kPolicyValue = "Ports";
std::string policyMapPath();
PortMap readPolicyMap();

// The name that CreateFile opens for a device of a map or a variable: \\.\COM5 for COM5 (a
// plain COM10 and above names no device), anything else as it is.
std::string openableDevice(const std::string &device);
#endif

} // namespace tarvos
