// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What rewriteMapEntry did.
struct MapEdit {
    std::string path;     // the file it wrote or would have written: a link's target
    bool changed = false; // false when there was no mapping to remove: nothing was written
    std::string error;    // why it wrote nothing; empty when it did what was asked
};

// Maps COM `port` to `device` in the map file at `path` (an empty device removes the
// mapping), keeping its comments and other lines. A map that is a link is written at the
// link's target. The file is written anew beside the old one and renamed over it, so it is
// never half written, under a lock beside it, so that runs at the same time all count. A map
// that is there but cannot be read whole is left alone. Missing folders are made: 0755 for
// the system map (`system`), 0700 for the user's; the system map itself is always 0644, a
// user's map keeps its mode. As root, a map in another user's folder is refused: root writing
// where that user can place links could be led to overwrite any file.
MapEdit rewriteMapEntry(const std::string &path, int port, const std::string &device, bool system);
