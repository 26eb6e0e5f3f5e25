// SPDX-License-Identifier: MIT
#pragma once

// The one quoting for the panel's own German messages and titles: text from a file (its name,
// a field of one of its rows) shown as safetext::oneLine has it, so that a message stays one
// line of bounded width whatever the file holds.

#include <QString>
#include <QStringView>

#include <cstddef>

namespace safetext {

// How much of a text a message shows, in bytes of UTF-8.
inline constexpr std::size_t kShownPath = 240;
inline constexpr std::size_t kShownName = 80;
inline constexpr std::size_t kShownField = 40;

// `text` escaped and cut as oneLine does, at most `limit` bytes; for the message to quote.
QString shown(QStringView text, std::size_t limit);

} // namespace safetext
