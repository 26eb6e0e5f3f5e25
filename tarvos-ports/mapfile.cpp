// SPDX-License-Identifier: MIT
// The map's text, changed the same way on every system; the files are each system's
// (mapfile_linux.cpp, mapfile_win.cpp).
#include "mapfile.h"

#include "portmap.h"
#include "safetext.h"
#include "settings.h"

#include <algorithm>

namespace {

// Works on map text and change lists in memory only; no file is opened here. parsePortList turns a
// command-line list into changes, testing each device by writing it as a map line and parsing that
// again. withChanges applies changes to a map's text, using the same line parser to find which
// port a line is for. It expects each port once among the changes, which parsePortList ensures by
// refusing duplicates.
std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string withChanges(std::string_view text, const std::vector<MapChange> &changes,
                        bool &changed) {
    changed = false;
    std::vector<std::string> lines;
    // A final line break adds no empty line: "a\nb\n" gives two lines. A CR stays at the end of
    // its line, so untouched lines keep it.
    for (std::size_t at = 0; at < text.size();) {
        const auto end = text.find('\n', at);
        lines.emplace_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        at = end == std::string_view::npos ? text.size() : end + 1;
    }
    // Removals start as placed: their lines are dropped without a successor, and nothing is added
    // for them at the end.
    std::vector<bool> placed;
    for (const MapChange &c : changes)
        placed.push_back(c.device.empty());
    // A map saved with CR LF (by Notepad) gets its new lines in the same way.
    const std::string end = !lines.empty() && lines[0].ends_with('\r') ? "\r" : "";
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        std::string problem;
        int meant = 0;
        const auto entry = tarvos::parseMapLine(line, problem, meant);
        // A line that does not parse still counts for the port it was meant for; 0 stands for no
        // port, so such a line is kept.
        const int port = entry ? entry->port : meant;
        const auto change = std::find_if(changes.begin(), changes.end(),
                                         [&](const MapChange &c) { return c.port == port; });
        if (port == 0 || change == changes.end()) {
            out.push_back(line);
            continue;
        }
        const auto index = static_cast<std::size_t>(change - changes.begin());
        // The first mapping of this port becomes the new one; any later one goes.
        if (!placed[index])
            out.push_back(tarvos::mapLine(change->port, change->device) + end);
        changed = true;
        placed[index] = true;
    }
    // Ports without a line so far are added in the order of the changes. A removal that met no
    // line leaves `changed` false.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!placed[i]) {
            out.push_back(tarvos::mapLine(changes[i].port, changes[i].device) + end);
            changed = true;
        }
    }
    std::string result;
    for (const std::string &line : out)
        result += line + "\n";
    return result;
}

std::vector<MapChange> parsePortList(std::string_view list, std::string &problem) {
    problem.clear();
    std::vector<MapChange> changes;
    while (!list.empty()) {
        const auto end = list.find(';');
        const std::string_view item = trimmed(list.substr(0, end));
        // Without a further ; the rest is used up, which ends the loop. Empty items are skipped,
        // so "3=COM5;" is one change.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (item.empty())
            continue;
        // The first = divides the item, so a device may contain further ones.
        const auto equals = item.find('=');
        const auto port = equals == std::string_view::npos
                              ? std::nullopt
                              : tarvos::parsePortNumber(trimmed(item.substr(0, equals)));
        if (!port) {
            problem = safetext::quoted(item) + " is not of the form N=DEVICE, N from 1 to 255";
            return {};
        }
        if (std::any_of(changes.begin(), changes.end(),
                        [&](const MapChange &c) { return c.port == *port; })) {
            problem = "COM" + std::to_string(*port) + " is given twice";
            return {};
        }
        // The device as a map line would read it back.
        const std::string device(trimmed(item.substr(equals + 1)));
        std::string why;
        const auto entry = tarvos::parseMapLine(tarvos::mapLine(*port, device), why);
        // Lengths are compared, not letters: a respelling of equal length is accepted and stored,
        // a device that lost characters is refused.
        if (!entry || entry->device.size() != device.size()) {
            problem = safetext::quoted(item) + ": " +
                      (why.empty() ? "the device would not read back as it is" : why);
            return {};
        }
        changes.push_back(MapChange{*port, entry->device});
    }
    if (changes.empty())
        problem = "no port is given (N=DEVICE, several separated by ;)";
    return changes;
}
