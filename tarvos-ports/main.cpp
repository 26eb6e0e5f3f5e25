// SPDX-License-Identifier: MIT
// tarvos-ports: shows the serial devices present and the COM numbers the serial library maps
// to them, and sets or removes a mapping.
#include "mapfile.h"
#include "portdiagnosis.h"
#include "portmap.h"
#include "safetext.h"
#include "serialdevices.h"
#include "settings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *kUsage =
    "usage: tarvos-ports [--system] [list | set N DEVICE | unset N]\n"
    "Lists the serial devices present and the COM numbers mapped to them (the default), maps\n"
    "COM N to DEVICE (set; its stable /dev/serial/by-id/ name is written when it has one), or\n"
    "removes the mapping of COM N (unset); DEVICE sim is the simulated board inside the serial\n"
    "library. The user's map is $XDG_CONFIG_HOME/tarvos/ports\n"
    "(~/.config/tarvos/ports); --system works on the system's map, /etc/tarvos/ports, as root.\n"
    "The panel reads the maps at every press of \"Open COM\"; TARVOS_COM<n> overrides both.\n"
    "Exit status: 0 done, 1 a map could not be read or written (or the mapping to remove is\n"
    "in the other map), 2 bad input.\n";

int badInput(const std::string &what) {
    std::fprintf(stderr, "tarvos-ports: %s\n%s", what.c_str(), kUsage);
    return 2;
}

struct Maps {
    tarvos::PortMap user, system;
};

std::string mappedHere(const Maps &maps, const std::string &canonical, const DeviceTree &tree) {
    std::string where;
    for (const auto *map : {&maps.user, &maps.system}) {
        for (const auto &e : map->entries) {
            if (tree.canonical(e.device) == canonical) {
                if (!where.empty())
                    where += ", ";
                where += "COM" + std::to_string(e.port) + " (" + map->path + ":" +
                         std::to_string(e.line) + ")";
            }
        }
    }
    return where;
}

int list(const Maps &maps, const DeviceTree &tree) {
    const std::vector<SerialDevice> devices = tree.devices();
    if (devices.empty())
        std::printf("No serial device is present. Plug in the board's USB-serial adapter.\n");
    for (const SerialDevice &d : devices) {
        std::printf("%s\n", d.path.c_str());
        if (!d.byId.empty())
            std::printf("  stable name: %s\n", d.byId.c_str());
        if (!d.usbId.empty())
            std::printf("  USB: %s%s%s\n", d.usbId.c_str(), d.product.empty() ? "" : " ",
                        d.product.c_str());
        if (!d.driver.empty())
            std::printf("  driver: %s\n", d.driver.c_str());
        std::printf("  access: %s\n", d.access.c_str());
        const std::string where = mappedHere(maps, d.canonical, tree);
        std::printf("  mapped: %s\n", where.empty() ? "no" : where.c_str());
    }
    bool header = false;
    for (const auto *map : {&maps.user, &maps.system}) {
        for (const auto &e : map->entries) {
            if (e.device == tarvos::kSimDevice) {
                std::printf("COM%d = sim: the simulated board inside the serial library (%s:%d)\n",
                            e.port, map->path.c_str(), e.line);
                continue;
            }
        }
    }
    for (const auto *map : {&maps.user, &maps.system}) {
        for (const auto &e : map->entries) {
            if (e.device == tarvos::kSimDevice || tree.exists(e.device))
                continue;
            if (!header)
                std::printf("Mappings whose device is absent:\n");
            header = true;
            std::printf("  COM%d = %s (%s:%d)\n", e.port, e.device.c_str(), map->path.c_str(),
                        e.line);
        }
    }
    bool unreadable = false;
    for (const auto *map : {&maps.user, &maps.system}) {
        if (!map->unreadable.empty()) {
            // A map's path comes from the environment: one safe line, as the library says it.
            std::fprintf(
                stderr, "tarvos-ports: %s\n",
                safetext::oneLine(map->path + " cannot be read: " + map->unreadable).c_str());
            unreadable = true;
        }
        for (const auto &p : map->problems)
            std::fprintf(stderr, "tarvos-ports: %s\n", safetext::oneLine(p).c_str());
    }
    return unreadable ? 1 : 0;
}

// What `set` refuses before it looks at the device: text that a map line would not keep as
// it is (a line break starts another mapping, blanks at the ends are cut off when read).
std::string whyNotMappable(const std::string &device) {
    for (const char c : device) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return "holds a control character (a line break, a tab, an escape)";
    }
    if (!device.empty() && (device.front() == ' ' || device.back() == ' '))
        return "begins or ends with a blank, which a map line would lose";
    return {};
}

} // namespace

int main(int argc, char *argv[]) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool system = false;
    std::string root = "/";
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--help" || *it == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (*it == "--system") {
            system = true;
            it = args.erase(it);
        } else if (*it == "--root" && it + 1 != args.end()) {
            // Where /dev and /sys are read from: a fixture tree in the tests.
            root = *(it + 1);
            it = args.erase(it, it + 2);
        } else if (it->starts_with("-")) {
            return badInput("unknown option " + *it);
        } else {
            ++it;
        }
    }
    const DeviceTree tree(root);
    Maps maps{tarvos::readPortMap(tarvos::userMapPath()),
              tarvos::readPortMap(tarvos::systemMapPath())};
    if (args.empty() || args[0] == "list") {
        if (args.size() > 1)
            return badInput("too many arguments");
        return list(maps, tree);
    }
    const std::string &command = args[0];
    if (command != "set" && command != "unset")
        return badInput("unknown command " + command);
    const std::size_t wanted = command == "set" ? 3 : 2;
    if (args.size() != wanted)
        return badInput(args.size() < wanted ? "too few arguments" : "too many arguments");
    const auto port = tarvos::parsePortNumber(args[1]);
    if (!port)
        return badInput("\"" + args[1] + "\" is not a COM number from 1 to 255");
    const std::string path = system ? tarvos::systemMapPath() : tarvos::userMapPath();
    if (path.empty())
        return badInput("neither XDG_CONFIG_HOME nor HOME is set: there is no user map");
    if (system && ::geteuid() != 0) {
        std::fprintf(stderr, "tarvos-ports: the system map %s is written by root only (sudo)\n",
                     path.c_str());
        return 1;
    }
    std::string device;
    if (command == "set" && args[2] == tarvos::kSimDevice) {
        device = tarvos::kSimDevice;
    } else if (command == "set") {
        // Not echoed: the control character would reach the terminal.
        if (const std::string why = whyNotMappable(args[2]); !why.empty())
            return badInput("the device given " + why);
        // The kernel's console is refused by its name, whatever the file; otherwise a file
        // that is named like a port is still no port: the kind of file comes first.
        const std::string why = tree.whyNotPortOnTree(args[2]);
        if (why == tarvos::kKernelConsoleReason)
            return badInput(args[2] + " " + why);
        const std::string onTree =
            args[2].starts_with("/") && root != "/" ? root + args[2] : args[2];
        if (struct stat st{}; ::stat(onTree.c_str(), &st) == 0 && !S_ISCHR(st.st_mode))
            return badInput(args[2] + " " + tarvos::whyNotSerial(onTree));
        if (!why.empty())
            return badInput(args[2] + " " + why);
        device = tree.stableName(args[2]);
    }
    const MapEdit edit = rewriteMapEntry(path, *port, device, system);
    if (!edit.error.empty()) {
        std::fprintf(stderr, "tarvos-ports: %s\n", edit.error.c_str());
        return 1;
    }
    const std::string written = edit.path == path ? path : path + ", a link to " + edit.path;
    if (command == "set") {
        std::printf("COM%d = %s (in %s)\n", *port, device.c_str(), written.c_str());
        return 0;
    }
    // Where the mapping that still counts lives, if any.
    const tarvos::PortMap &other = system ? maps.user : maps.system;
    const tarvos::MapEntry *still = tarvos::findEntry(other, *port);
    if (!edit.changed) {
        if (still && !system) {
            std::fprintf(stderr,
                         "tarvos-ports: COM%d is not mapped in %s but in the system map %s:%d; "
                         "remove it there with sudo tarvos-ports --system unset %d\n",
                         *port, path.c_str(), other.path.c_str(), still->line, *port);
            return 1;
        }
        std::printf("COM%d is not mapped in %s; nothing changed\n", *port, path.c_str());
        return 0;
    }
    std::printf("COM%d is not mapped in %s any more\n", *port, written.c_str());
    if (still)
        std::printf("%s:%d still maps it to %s\n", other.path.c_str(), still->line,
                    still->device.c_str());
    return 0;
}
