// SPDX-License-Identifier: MIT
// tarvos-ports: shows the serial devices present and the COM numbers the serial library maps
// to them, and sets or removes mappings.
#include "mapfile.h"
#include "portmap.h"
#include "safetext.h"
#include "serialdevices.h"
#include "settings.h"

#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include "wintext.h"

#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// Lists serial devices with their mappings, or edits one map, and returns the exit status. run()
// takes the options out of the arguments first, then reads the maps once, in the order in which an
// earlier one wins over a later one. For set and unset it turns the arguments into MapChange
// values, settles every device, picks the map's path and checks the rights, and only then lets
// rewriteMap touch the disk. The notes printed afterwards come from the maps as they were before
// the edit.
constexpr const char *kUsage =
    "usage: tarvos-ports [--system] [--dry-run] [list | set N DEVICE | set N=DEVICE;... | unset "
    "N]\n"
    "Lists the COM ports present with their names as the Device Manager shows them, and the COM\n"
    "numbers mapped to them (the default); maps COM N to DEVICE (set: a COM port such as COM5,\n"
    "a device path such as \\\\.\\COM5, or sim, the simulated board inside the serial library;\n"
    "several at once as \"3=COM5;4=COM6\"), or removes the mapping of COM N (unset). The user's\n"
    "map is %APPDATA%\\tarvos\\ports.txt; --system works on the machine's map for every user,\n"
    "%ProgramData%\\tarvos\\ports.txt, as an administrator. The policy value Ports under\n"
    "HKLM\\Software\\Policies\\Tiny13 Panel wins over both maps. --dry-run checks what set or\n"
    "unset would do and writes nothing.\n"
    "The panel reads the maps at every press of \"Open COM\"; TARVOS_COM<n> overrides them all.\n"
    "Exit status: 0 done, 1 a map could not be read or written (or the mapping to remove is\n"
    "in another map), 2 bad input.\n";
constexpr const char *kSystemCommand = "tarvos-ports --system (as an administrator)";
constexpr const char *kSystemMap = "the machine map";
#else
constexpr const char *kUsage =
    "usage: tarvos-ports [--system] [--dry-run] [list | set N DEVICE | set N=DEVICE;... | unset "
    "N]\n"
    "Lists the serial devices present and the COM numbers mapped to them (the default), maps\n"
    "COM N to DEVICE (set; its stable /dev/serial/by-id/ name is written when it has one;\n"
    "several at once as \"3=/dev/ttyUSB0;4=sim\"), or removes the mapping of COM N (unset);\n"
    "DEVICE sim is the simulated board inside the serial library. The user's map is\n"
    "$XDG_CONFIG_HOME/tarvos/ports (~/.config/tarvos/ports); --system works on the system's\n"
    "map, /etc/tarvos/ports, as root. --dry-run checks what set or unset would do and writes\n"
    "nothing.\n"
    "The panel reads the maps at every press of \"Open COM\"; TARVOS_COM<n> overrides both.\n"
    "Exit status: 0 done, 1 a map could not be read or written (or the mapping to remove is\n"
    "in the other map), 2 bad input.\n";
// run() appends " unset N" to this, giving for example "sudo tarvos-ports --system unset 3", so it
// has to end where a command can follow.
constexpr const char *kSystemCommand = "sudo tarvos-ports --system";
constexpr const char *kSystemMap = "the system map";
#endif

// Returns the status for bad input, so that a caller can report and leave in one statement. The
// usage goes to stderr here, while --help prints it to stdout with status 0.
int badInput(const std::string &what) {
    std::fprintf(stderr, "tarvos-ports: %s\n%s", what.c_str(), kUsage);
    return 2;
}

// Finds every entry, in whichever map, that leads to the device. Both sides are compared in
// canonical form, so two spellings with the same canonical path match. Entries that an earlier map
// overrides are named too, as in "COM3 (/etc/tarvos/ports:4), COM7 (/etc/tarvos/ports:9)". Empty
// when nothing maps the device.
std::string mappedHere(const std::vector<tarvos::PortMap> &maps, const std::string &canonical,
                       const DeviceTree &tree) {
    std::string where;
    for (const tarvos::PortMap &map : maps) {
        for (const auto &e : map.entries) {
            if (tree.canonical(e.device) == canonical) {
                if (!where.empty())
                    where += ", ";
                where += "COM" + std::to_string(e.port) + " (" + map.path + ":" +
                         std::to_string(e.line) + ")";
            }
        }
    }
    return where;
}

// Prints the devices, then the sim mappings, then the mappings without a device, and last the
// maps' troubles on stderr. A map that cannot be read does not stop the listing; it only turns the
// status into 1.
int list(const std::vector<tarvos::PortMap> &maps, const DeviceTree &tree) {
    const std::vector<SerialDevice> devices = tree.devices();
    if (devices.empty())
        std::printf("No serial device is present. Plug in the board's USB-serial adapter.\n");
    for (const SerialDevice &d : devices) {
        std::printf("%s\n", d.path.c_str());
        for (const auto &[what, value] : d.details)
            std::printf("  %s: %s\n", what.c_str(), value.c_str());
        const std::string where = mappedHere(maps, d.canonical, tree);
        std::printf("  mapped: %s\n", where.empty() ? "no" : where.c_str());
    }
    for (const tarvos::PortMap &map : maps)
        for (const auto &e : map.entries)
            if (e.device == tarvos::kSimDevice)
                std::printf("COM%d = sim: the simulated board inside the serial library (%s:%d)\n",
                            e.port, map.path.c_str(), e.line);
    // Set once the heading is out, so it appears before the first absent device and not at all
    // when there is none.
    bool header = false;
    for (const tarvos::PortMap &map : maps) {
        for (const auto &e : map.entries) {
            // sim has had its own line above and is no device to look for in the tree, so it must
            // not be reported as absent.
            if (e.device == tarvos::kSimDevice || tree.exists(e.device))
                continue;
            if (!header)
                std::printf("Mappings whose device is absent:\n");
            header = true;
            std::printf("  COM%d = %s (%s:%d)\n", e.port, e.device.c_str(), map.path.c_str(),
                        e.line);
        }
    }
    bool unreadable = false;
    for (const tarvos::PortMap &map : maps) {
        if (!map.unreadable.empty()) {
            // A map's path comes from the environment: one safe line, as the library says it.
            std::fprintf(
                stderr, "tarvos-ports: %s\n",
                safetext::oneLine(map.path + " cannot be read: " + map.unreadable).c_str());
            unreadable = true;
        }
        // Bad lines in a map are reported but leave the status at 0; only an unreadable map
        // changes it.
        for (const auto &p : map.problems)
            std::fprintf(stderr, "tarvos-ports: %s\n", safetext::oneLine(p).c_str());
    }
    return unreadable ? 1 : 0;
}

// What `set` refuses before it looks at the device: text that a map line would not keep as
// it is (a line break starts another mapping, blanks at the ends are cut off when read).
std::string whyNotLineText(const std::string &device) {
    for (const char c : device) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be -61 and pass for a control
        // character below 0x20; as unsigned it is 195 and is let through.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return "holds a control character (a line break, a tab, an escape)";
    }
    // front() and back() need a non-empty string. Only blanks are tested here, because a tab at
    // either end was already refused by the loop.
    if (!device.empty() && (device.front() == ' ' || device.back() == ' '))
        return "begins or ends with a blank, which a map line would lose";
    return {};
}

// The device to write for what was given, or why it cannot be mapped (`why`; the device is
// then not echoed when it holds a control character, which would reach the terminal).
std::string deviceToWrite(const std::string &given, const DeviceTree &tree, std::string &why) {
    // Comes before the checks on the tree, since sim names no device there. The one fixed spelling
    // is returned because list() and run() compare entries with kSimDevice exactly.
    if (tarvos::isSimName(given))
        return std::string(tarvos::kSimDevice);
    if (const std::string bad = whyNotLineText(given); !bad.empty()) {
        why = "the device given " + bad;
        return {};
    }
    // An empty `why` is the sign of success, so callers test that and not the returned name.
    why = tree.whyNotMappable(given);
    return why.empty() ? tree.stableName(given) : std::string();
}

// The first map other than `except` that maps `port`, and its entry.
const tarvos::PortMap *mappedElsewhere(const std::vector<tarvos::PortMap> &maps,
                                       const std::string &except, int port,
                                       const tarvos::MapEntry *&entry) {
    // The maps are walked in their order, so the result is the mapping that wins among the others.
    // Both pointers lead into `maps`, which must outlive them.
    for (const tarvos::PortMap &map : maps) {
        if (map.path == except)
            continue;
        // The assignment is meant: `entry` is set again for each map looked at, and is null after
        // a miss.
        if ((entry = tarvos::findEntry(map, port)))
            return &map;
    }
    return nullptr;
}

int run(std::vector<std::string> args) {
    bool system = false;
    bool dryRun = false;
    std::string root = "/";
    // Options may stand before, between or after the other words. The iterator moves on by itself
    // only past a word that stays; erase() hands back the next position otherwise. Words are taken
    // from left to right, so an unknown option ahead of --help ends the run first.
    for (auto it = args.begin(); it != args.end();) {
        if (*it == "--help" || *it == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (*it == "--system" || *it == "--dry-run") {
            (*it == "--system" ? system : dryRun) = true;
            it = args.erase(it);
        } else if (*it == "--root" && it + 1 != args.end()) {
            // Where /dev and /sys are read from: a fixture tree in the tests.
            root = *(it + 1);
            it = args.erase(it, it + 2);
        } else if (it->starts_with("-")) {
            // A --root without a value after it ends here too.
            return badInput("unknown option " + *it);
        } else {
            ++it;
        }
    }
    // Built after the loop, because --root may be the last option given.
    const DeviceTree tree(root);
    const std::vector<tarvos::PortMap> maps = tarvos::readMapsInOrder();
    if (args.empty() || args[0] == "list") {
        if (args.size() > 1)
            return badInput("too many arguments");
        return list(maps, tree);
    }
    const std::string &command = args[0];
    if (command != "set" && command != "unset")
        return badInput("unknown command " + command);
    // set N=DEVICE;N=DEVICE...: several at once, as an installer passes them.
    const bool several =
        command == "set" && args.size() == 2 && args[1].find('=') != std::string::npos;
    // The count includes the command itself: "set 3 COM5" is 3 words, "set 3=COM5;4=COM6" and
    // "unset 3" are 2. So "set 3" alone is too few.
    const std::size_t wanted = command == "set" && !several ? 3 : 2;
    if (args.size() != wanted)
        return badInput(args.size() < wanted ? "too few arguments" : "too many arguments");
    std::vector<MapChange> changes;
    if (several) {
        std::string problem;
        changes = parsePortList(args[1], problem);
        if (!problem.empty())
            return badInput(problem);
    } else {
        const auto port = tarvos::parsePortNumber(args[1]);
        if (!port)
            return badInput("\"" + args[1] + "\" is not a COM number from 1 to 255");
        // An empty device marks a removal for the steps below, so unset leaves it as it is.
        changes.push_back(MapChange{*port, {}});
        if (command == "set")
            changes[0].device = args[2];
    }
    if (command == "set") {
        // Every device is settled before anything is written, so one refused device stops the
        // whole list and leaves the map untouched.
        for (MapChange &change : changes) {
            std::string why;
            change.device = deviceToWrite(change.device, tree, why);
            if (!why.empty())
                return badInput(why);
        }
    }
    const std::string path = system ? tarvos::systemMapPath() : tarvos::userMapPath();
    if (path.empty())
        return badInput(system ? "there is no system map here"
                               : "this user has no folder for a map of their own");
    // Checked ahead of the dry run, so --system --dry-run also fails with 1 for a user who may not
    // write that map.
    if (const std::string why = system ? whyNoSystemWriter(path) : std::string(); !why.empty()) {
        std::fprintf(stderr, "tarvos-ports: %s\n", why.c_str());
        return 1;
    }
    // Leaves before rewriteMap, which would make missing folders and a lock file even before it
    // changes the map.
    if (dryRun) {
        // One argument list serves both formats. A removal uses the port and the path in second
        // place; the third argument is then surplus, which printf ignores.
        for (const MapChange &change : changes)
            std::printf(change.device.empty() ? "would remove COM%d from %s\n"
                                              : "would write COM%d = %s into %s\n",
                        change.port, change.device.empty() ? path.c_str() : change.device.c_str(),
                        path.c_str());
        return 0;
    }
    const MapEdit edit = rewriteMap(path, changes, system);
    if (!edit.error.empty()) {
        std::fprintf(stderr, "tarvos-ports: %s\n", edit.error.c_str());
        return 1;
    }
    // rewriteMap reports a different path when it followed a link; the messages then name both the
    // link and the file behind it.
    const std::string written = edit.path == path ? path : path + ", a link to " + edit.path;
    const tarvos::MapEntry *still = nullptr;
    if (command == "set") {
        for (const MapChange &change : changes) {
            std::printf("COM%d = %s (in %s)\n", change.port, change.device.c_str(),
                        written.c_str());
            // A map before this one in the order wins over it.
            for (const tarvos::PortMap &map : maps) {
                // Maps after the written one cannot override it, so the search for a winning entry
                // stops here.
                if (map.path == path)
                    break;
                if ((still = tarvos::findEntry(map, change.port)))
                    std::printf("note: %s:%d maps COM%d to %s and comes first\n", map.path.c_str(),
                                still->line, change.port, still->device.c_str());
            }
            // An absent device is written all the same and only noted, so a mapping can be made
            // before the adapter is plugged in.
            if (change.device != tarvos::kSimDevice && !tree.exists(change.device))
                std::printf("note: %s is not present now; the mapping counts once it is\n",
                            change.device.c_str());
        }
        return 0;
    }
    // Where the mapping that still counts lives, if any.
    const int port = changes[0].port;
    // unset carries exactly one change, so the first is all there is. The edited map is skipped,
    // which is why its contents from before the edit do no harm here.
    const tarvos::PortMap *other = mappedElsewhere(maps, path, port, still);
    if (!edit.changed) {
        // The user's map had nothing to remove, yet another map still maps the port: the port
        // stays mapped, so this counts as a failure. With --system the same case is no error.
        if (other && !system) {
            // The user's own map is already skipped, so a holder other than the system map is
            // treated as the policy, for which no command of this program can be offered.
            const bool policy = other->path != tarvos::systemMapPath();
            const std::string what = policy
                                         ? "whoever manages this PC's policies can change it"
                                         : "remove it there with " + std::string(kSystemCommand) +
                                               " unset " + std::to_string(port);
            std::fprintf(stderr, "tarvos-ports: COM%d is not mapped in %s but in %s %s:%d; %s\n",
                         port, path.c_str(), policy ? "the policy" : kSystemMap,
                         other->path.c_str(), still->line, what.c_str());
            return 1;
        }
        // A port that was not mapped is already in the state asked for, hence status 0.
        std::printf("COM%d is not mapped in %s; nothing changed\n", port, path.c_str());
        return 0;
    }
    std::printf("COM%d is not mapped in %s any more\n", port, written.c_str());
    if (other)
        std::printf("%s:%d still maps it to %s\n", other->path.c_str(), still->line,
                    still->device.c_str());
    return 0;
}

} // namespace

#ifdef _WIN32
// The arguments and the output in UTF-8, whatever the code pages: a path may hold any letter.
int wmain(int argc, wchar_t *argv[]) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(wintext::utf8(argv[i]));
    // The code page belongs to the console and outlasts this process, so the old one is kept to be
    // put back.
    const UINT saved = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    const int status = run(std::move(args));
    // Both streams are emptied while UTF-8 is still set; text written out after the switch back
    // would be shown in the old code page.
    std::fflush(stdout);
    std::fflush(stderr);
    // 0 means that the call failed, for example without a console, and there is nothing to
    // restore.
    if (saved != 0)
        SetConsoleOutputCP(saved);
    return status;
}
#else
int main(int argc, char *argv[]) {
    return run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
