// SPDX-License-Identifier: MIT
#pragma once

// Text from outside (a variable, a map, a user's typing, another program's name) on its way
// into a message: a terminal shows what it is sent, so nothing may pass that it would act on,
// and a message stays one line of valid UTF-8 of bounded length.

#include <cstddef>
#include <string>
#include <string_view>

namespace safetext {

// In double quotes, at most `limit` bytes of `text`, "..." after the closing quote when cut:
// valid UTF-8 as is but for control characters (C0, DEL, C1), Unicode's format characters
// (U+202E and the other bidi controls, which turn a line round on screen) and its line and
// paragraph separators (U+2028, U+2029), and the quote, which, with every byte that is not
// part of valid UTF-8, become \xNN. A backslash stays one: Windows paths are
// full of them.
std::string quoted(std::string_view text, std::size_t limit = 120);
std::string quoted(const char *text, std::size_t limit = 120);

// The longest line the library says, in bytes.
inline constexpr std::size_t kMaxLineBytes = 4096;

// `text` as one line of at most `limit` bytes: escaped as quoted does, but without quotes
// and with the double quote as is; cut at a character's end, "..." marking the cut.
std::string oneLine(std::string_view text, std::size_t limit = kMaxLineBytes);

} // namespace safetext
