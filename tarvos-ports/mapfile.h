// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Maps COM `port` to `device` in the map file at `path` (an empty device removes the
// mapping), keeping its comments and other lines. The file is written anew beside the old one
// and renamed over it, so it is never half written; its folder is made when missing. False
// with the reason in `error` when it cannot be written.
bool rewriteMapEntry(const std::string &path, int port, const std::string &device,
                     std::string &error);
