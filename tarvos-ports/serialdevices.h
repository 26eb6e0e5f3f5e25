// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// A serial device present, with what /dev and sysfs tell about it.
struct SerialDevice {
    std::string path;      // /dev/ttyUSB0
    std::string canonical; // the same, links resolved
    std::string byId;      // /dev/serial/by-id/..., when there is one
    std::string usbId;     // "0403:6001", for USB devices
    std::string product;   // the USB product string
    std::string driver;    // ftdi_sio, cdc_acm, serial8250, ...
    std::string access;    // "yes", or why not and what to do
};

// /dev and /sys as seen below `root` ("/" on a real system, a fixture tree in the tests).
class DeviceTree {
public:
    explicit DeviceTree(std::string root);

    // Every serial device present: USB, ACM, AMA and rfcomm devices, and the ttyS ports that
    // are real UARTs (the kernel makes ttyS placeholders without hardware: type 0).
    std::vector<SerialDevice> devices() const;
    // Why `path` (below the root) is no serial port present on this tree: a port is a tty that
    // sysfs shows with its device, or a pseudo-terminal (tarvos::whyNotSerial judges only the
    // kind of file and its device number). Empty when it is one.
    std::string whyNotPortOnTree(const std::string &path) const;
    // The name to write into a map: the device's /dev/serial/by-id/ link when it has one (USB
    // numbering changes between plug-ins), else the path as given.
    std::string stableName(const std::string &path) const;
    std::string canonical(const std::string &path) const;
    bool exists(const std::string &path) const;

private:
    std::string on(const std::string &path) const;
    // Whether the tty `name` ("ttyS0") is where the kernel's console goes.
    bool isKernelConsole(const std::string &name) const;
    std::string sysTty(const std::string &name) const;

    std::string m_root;
};
