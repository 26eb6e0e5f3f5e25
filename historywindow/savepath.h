// SPDX-License-Identifier: MIT
#pragma once

// Where a save dialog of the history first points.

#include <QString>

// A file name for a save dialog: the prefix, the date and time, the suffix, in the user's
// documents folder (the home folder when there is none).
QString suggestedSavePath(const QString &prefix, const QString &suffix);
