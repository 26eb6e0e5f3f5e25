// SPDX-License-Identifier: MIT
// The parts of SerialPort that are the same on every system.
#include "serialport.h"

#include "portmap.h"
#include "safetext.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace tarvos {

namespace {

struct Failure {
    std::string line;
    std::string kind; // LASTREASON's word, and its detail after a blank
};

Failure &lastOpen() {
    static Failure last;
    return last;
}

// The name that $TARVOS_COM<port> gives, on every system; no device when it is unset.
PortName fromVariable(int port) {
    PortName name;
    name.port = port;
    name.variable = "TARVOS_COM" + std::to_string(port);
    if (const char *chosen = std::getenv(name.variable.c_str()); chosen && *chosen) {
        name.device = isSimName(chosen) ? std::string(kSimDevice) : std::string(chosen);
        name.setting = name.variable;
    }
    return name;
}

} // namespace

void tellFailure(const std::string &reason, std::string_view kind, std::string_view detail) {
    Failure &last = lastOpen();
    last.line = oneLine(reason);
    last.kind = std::string(kind);
    if (!detail.empty()) {
        last.kind += ' ';
        last.kind += oneLine(detail, 1024);
    }
    std::fprintf(stderr, "tarvos: %s\n", last.line.c_str());
}

const std::string &lastFailure() {
    return lastOpen().line;
}

const std::string &lastFailureKind() {
    return lastOpen().kind;
}

void forgetFailure() {
    lastOpen() = {};
}

void reportOpenFailure(const PortName &name, const std::string &reason, const std::string &advice,
                       std::string_view kind, std::string_view detail) {
    const std::string port = "COM" + std::to_string(name.port);
    std::string where;
    if (!name.setting.empty()) {
        // A variable's or a map's text is anyone's: shown quoted, as the settings text is.
        where = " (" + quoted(name.device, 1024) + ", named by " + name.setting + ")";
    } else if (failureShowsDefault()) {
        where = " (" + name.device + ", the default for " + port + ")";
    }
    tellFailure("cannot open " + port + where + ": " + reason + "; " + advice, kind, detail);
}

bool reportSkippedLine(const PortName &name) {
    if (name.skipped.empty())
        return false;
    tellFailure("cannot open COM" + std::to_string(name.port) + ": its line " + name.skipped +
                    "; mend that line, or map the port again with tarvos-ports set " +
                    std::to_string(name.port) + " <device>",
                failure::kMapLine, name.skippedAt);
    return true;
}

PortName SerialPort::nameFor(int port) {
    PortName name = fromVariable(port);
    if (!name.device.empty())
        return name;
    // Read at every open, so a change counts at the next press. Each problem is told once.
    static std::set<std::string> told;
    // The maps' paths come from the environment: one safe line, as every other echo.
    auto tell = [](const std::string &line) {
        if (told.insert(line).second)
            std::fprintf(stderr, "tarvos: %s\n", oneLine(line).c_str());
    };
    for (const PortMap &map : readMapsInOrder()) {
        if (!map.unreadable.empty())
            tell(map.path + ": cannot be read: " + map.unreadable + "; skipped");
        for (const std::string &problem : map.problems)
            tell(problem + "; line skipped");
        if (!name.maps.empty())
            name.maps += ", ";
        name.maps += map.path;
        if (const MapEntry *entry = findEntry(map, port)) {
            name.device = entry->device;
            name.setting = map.path + ":" + std::to_string(entry->line);
            return name;
        }
        // The user meant this port to be something else: neither a later map nor the
        // default is what was asked for.
        if (const SkippedLine *bad = findSkipped(map, port)) {
            name.skippedAt = map.path + ":" + std::to_string(bad->line);
            name.skipped = name.skippedAt + " was skipped: " + bad->problem;
            return name;
        }
    }
    name.device = defaultDevice(port);
    return name;
}

void SerialPort::startOpened(const PortSettings &settings, const std::string &device) {
    m_port = settings.port;
    m_device = device;
    m_head = m_tail = 0;
    m_dtr.reset();
    m_rts.reset();
    m_sentSinceDrain = false;
}

void SerialPort::setDtr(bool on) {
    setModemLine(ModemLine::Dtr, on);
}

void SerialPort::setRts(bool on) {
    setModemLine(ModemLine::Rts, on);
}

void SerialPort::closeLostDevice(const char *why) {
    std::fprintf(stderr, "tarvos: COM%d (%s) has gone: %s; the port is closed\n", m_port,
                 m_device.c_str(), why);
    close();
}

} // namespace tarvos
