// SPDX-License-Identifier: MIT
// The parts of SerialPort that are the same on every system.
#include "serialport.h"

#include <cstdio>
#include <cstdlib>

namespace tarvos {

namespace {

std::string &failure() {
    static std::string text;
    return text;
}

} // namespace

void tellFailure(const std::string &reason) {
    std::fprintf(stderr, "tarvos: %s\n", reason.c_str());
    failure() = reason;
}

const std::string &lastFailure() {
    return failure();
}

void forgetFailure() {
    failure().clear();
}

PortName SerialPort::fromVariable(int port) {
    PortName name;
    name.port = port;
    name.variable = "TARVOS_COM" + std::to_string(port);
    if (const char *chosen = std::getenv(name.variable.c_str()); chosen && *chosen) {
        name.device = chosen;
        name.setting = name.variable;
    }
    return name;
}

void SerialPort::closeLostDevice(const char *why) {
    std::fprintf(stderr, "tarvos: COM%d (%s) has gone: %s; the port is closed\n", m_port,
                 m_device.c_str(), why);
    close();
}

} // namespace tarvos
