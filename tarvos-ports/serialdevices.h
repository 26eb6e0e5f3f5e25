// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <utility>
#include <vector>

// A serial device present, with what the system tells about it.
struct SerialDevice {
    std::string path;      // /dev/ttyUSB0; COM5 on Windows
    std::string canonical; // the same, links resolved
    // What `list` shows beneath it, in order: ("stable name", "/dev/serial/by-id/..."),
    // ("USB", "0403:6001 FT232R USB UART"), ("driver", "ftdi_sio"), ("access", "yes"); on
    // Windows ("name", "USB Serial Port (COM5)") first.
    std::vector<std::pair<std::string, std::string>> details;
};

// The serial devices as this system shows them: /dev and /sys below `root` on Linux ("/" on a
// real system, a fixture tree in the tests); SetupAPI's ports and the registry's SERIALCOMM
// list on Windows, where `root` is not used.
class DeviceTree {
public:
    explicit DeviceTree(std::string root);

    // Every serial device present. Linux: USB, ACM, AMA and rfcomm devices, and the ttyS ports
    // that are real UARTs (the kernel makes ttyS placeholders without hardware: type 0).
    // Windows: every COM port, with its friendly name where Windows has one.
    std::vector<SerialDevice> devices() const;
    // Why `device` cannot be mapped, for `set`; empty when it can. Linux: a device that is no
    // serial port present on this tree (a port is a tty that sysfs shows with its device, or a
    // pseudo-terminal), or the kernel's console. Windows: a name of the wrong form only: a
    // port absent now (the adapter not plugged in at install) is mapped all the same.
    std::string whyNotMappable(const std::string &device) const;
    // The name to write into a map: on Linux the device's /dev/serial/by-id/ link when it has
    // one (USB numbering changes between plug-ins), else the path as given; on Windows the
    // map's spelling (COM5 for com5).
    std::string stableName(const std::string &device) const;
    std::string canonical(const std::string &device) const;
    bool exists(const std::string &device) const;

private:
#ifndef _WIN32
    std::string on(const std::string &path) const;
    // Whether the tty `name` ("ttyS0") is where the kernel's console goes.
    bool isKernelConsole(const std::string &name) const;
    std::string sysTty(const std::string &name) const;
    std::string whyNotPortOnTree(const std::string &path) const;

    std::string m_root;
#endif
};
