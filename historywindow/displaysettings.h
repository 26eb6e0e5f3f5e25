// SPDX-License-Identifier: MIT
#pragma once

// What the history windows remember for the user from one run to the next: the large display.
// Under the program's settings name (kOrganization, kApplication): on Linux
// ~/.config/tiny13-panel/tiny13-panel.conf (below $XDG_CONFIG_HOME when set), on Windows the
// registry's HKEY_CURRENT_USER\Software\tiny13-panel\tiny13-panel.

#include <QString>

class DisplaySettings {
public:
    static constexpr const char *kOrganization = "tiny13-panel";
    static constexpr const char *kApplication = "tiny13-panel";

    // Read when a window opens: a few bytes.
    static bool largeDisplay();
    // Written on a thread of its own, in the order given: a home folder on a server that does
    // not answer never holds the window. (The file is replaced whole, never left half written.)
    static void setLargeDisplay(bool large);
    // Waits up to `ms` for the writes begun; false if one is still running.
    static bool waitForWrites(int ms);
    // Where the settings are (a file, or the registry's key).
    static QString location();
};
