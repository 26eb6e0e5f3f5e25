// SPDX-License-Identifier: MIT
#pragma once

// What the library finds out about a device that is to be opened, and the advice it gives when
// that fails: one line on standard error is all a user gets, so it must name the real cause.

#include <string>
#include <vector>

namespace tarvos {

// Why `device` cannot be a serial port ("is a directory", "names nothing", ...), found without
// opening it; empty when it is a character device that may be one.
std::string whyNotSerial(const std::string &device);

// Another process that holds `device` open, as "NAME (process PID)"; empty when none can be
// seen (none there, or /proc does not show other users' processes).
std::string foreignHolder(const std::string &device);

// What to do when the device may not be opened: the group to join, when that group may read
// and write it; otherwise who may change that.
std::string permissionAdvice(const std::string &device);

// The serial adapters present: /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyAMA*, /dev/rfcomm*.
std::vector<std::string> serialDevicesHere();

} // namespace tarvos
