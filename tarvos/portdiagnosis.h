// SPDX-License-Identifier: MIT
#pragma once

// What the library finds out about a device that is to be opened, and the advice it gives when
// that fails: one line on standard error is all a user gets, so it must name the real cause.

#include <array>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace tarvos {

// Why `device` cannot be a serial port ("is a directory", "names nothing", "is a virtual
// console", ...), found without opening it: from its type, its device number and what
// /sys/dev/char tells about that number. Empty when it is a terminal that may be a serial port
// (or, without sysfs, a character device that may be one).
std::string whyNotSerial(const std::string &device);

// Whether the device number is a Unix98 pseudo-terminal's slave side (majors 136 to 143),
// which sysfs does not list.
bool isPseudoTerminalSlave(dev_t device);

// What the device is when it is the kernel's console.
inline constexpr const char kKernelConsoleReason[] =
    "is the kernel's console (/sys/class/tty/console/active), not free for a board";

// The terminals that the kernel writes its console to ("ttyS0", "tty0"), as the file `active`
// (normally /sys/class/tty/console/active) lists them.
std::vector<std::string>
kernelConsoles(const std::string &active = "/sys/class/tty/console/active");

// Another process that holds `device` open, as "NAME (process PID)"; empty when none can be
// seen (none there, or /proc does not show other users' processes).
std::string foreignHolder(const std::string &device);

// What to do when the device may not be opened: the group to join, when that group may read
// and write it; otherwise who may change that.
std::string permissionAdvice(const std::string &device);
// That group, when joining it would do; empty otherwise.
std::string permissionGroup(const std::string &device);

// How the names of serial adapters in /dev begin: USB-serial, USB modem class (ACM), the UARTs
// of ARM boards, Bluetooth.
inline constexpr std::array<std::string_view, 4> kAdapterNamePrefixes = {"ttyUSB", "ttyACM",
                                                                         "ttyAMA", "rfcomm"};

// Whether `name` ("ttyUSB0", no folder) is a serial adapter's name in /dev.
bool isAdapterName(std::string_view name);

// The serial adapters present: /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyAMA*, /dev/rfcomm*.
std::vector<std::string> serialDevicesHere();

} // namespace tarvos
