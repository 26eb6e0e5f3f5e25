// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One change to a map: COM `port` to `device`, or the port's mapping removed (no device).
struct MapChange {
    int port = 0;
    std::string device;
};

// What rewriteMap did.
struct MapEdit {
    std::string path;     // the file it wrote or would have written: a link's target
    bool changed = false; // false when there was no mapping to remove: nothing was written
    std::string error;    // why it wrote nothing; empty when it did what was asked
};

// Makes the changes in the map file at `path`, keeping its comments and other lines. The file
// is written anew beside the old one and renamed over it, so it is never half written, under a
// lock beside it, so that runs at the same time all count. A map that is there but cannot be
// read whole is left alone. Missing folders are made. Per system:
//   Linux: a map that is a link is written at the link's target; folders 0755 for the system
//   map (`system`), 0700 for the user's; the system map itself is always 0644, a user's map
//   keeps its mode. As root, a map in another user's folder is refused: root writing where
//   that user can place links could be led to overwrite any file.
//   Windows: a machine map's new folder is the administrators' and SYSTEM's, and readable by
//   every user.
MapEdit rewriteMap(const std::string &path, const std::vector<MapChange> &changes, bool system);

// The map's text with the changes made: a port's first mapping becomes the new one and any
// later one goes (a bad line meant for the port too: it would keep the port from opening), a
// port not mapped yet is added at the end. `changed` says whether anything did change.
std::string withChanges(std::string_view text, const std::vector<MapChange> &changes,
                        bool &changed);

// The changes that a list such as "3=COM5;4=COM6" stands for (the MSI's PORTMAP, the setup's
// /PORTMAP=, tarvos-ports set): N=DEVICE items separated by ;, blanks around them allowed.
// Each device in the spelling the map reads back; `problem` says what is wrong instead.
std::vector<MapChange> parsePortList(std::string_view list, std::string &problem);

// Why this user may not write the system's map (Linux: only root; Windows: only an
// administrator with raised rights); empty when they may.
std::string whyNoSystemWriter(const std::string &path);
