// SPDX-License-Identifier: MIT
#include "safetext.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace safetext {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscaped(std::string &out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

// The length of the valid UTF-8 sequence at the start of `text`, 0 when it is none: no
// overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t sequenceLength(std::string_view text, char32_t &code) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2, code = lead & 0x1f, min = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3, code = lead & 0x0f, min = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// Unicode's format characters (Cf: the bidi controls that turn a line round on screen, the
// invisible joiners and marks) and its line and paragraph separators (Zl, Zp), as of Unicode
// 15; sorted, each range inclusive.
constexpr std::pair<char32_t, char32_t> kFormatOrSeparator[] = {
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},   {0x06dd, 0x06dd},
    {0x070f, 0x070f},   {0x0890, 0x0891},   {0x08e2, 0x08e2},   {0x180e, 0x180e},
    {0x200b, 0x200f},   {0x2028, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},
    {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd}, {0x110cd, 0x110cd},
    {0x13430, 0x1343f}, {0x1bca0, 0x1bca3}, {0x1d173, 0x1d17a}, {0xe0001, 0xe0001},
    {0xe0020, 0xe007f},
};

bool isFormatOrSeparator(char32_t code) {
    if (code < 0xad)
        return false;
    const auto *range = std::upper_bound(
        std::begin(kFormatOrSeparator), std::end(kFormatOrSeparator), code,
        [](char32_t c, const std::pair<char32_t, char32_t> &r) { return c < r.first; });
    return range != std::begin(kFormatOrSeparator) && code <= std::prev(range)->second;
}

// `text` made safe onto `out`: valid UTF-8 as is but for control characters (C0, DEL, C1),
// format and separator characters and, when asked, the double quote; those and every byte that
// is not part of valid UTF-8 as \xNN.
// Whole characters only, while at most `inputLimit` bytes of `text` are taken and `out` stays
// within `outputLimit` with room for `reserve` more. True when all of `text` was taken.
bool appendSafe(std::string &out, std::string_view text, std::size_t inputLimit,
                std::size_t outputLimit, std::size_t reserve, bool escapeQuote) {
    std::string piece;
    std::size_t taken = 0;
    while (taken < text.size()) {
        const std::string_view rest = text.substr(taken);
        char32_t code = 0;
        const std::size_t length = sequenceLength(rest, code);
        const std::size_t step = length == 0 ? 1 : length;
        piece.clear();
        if (length == 0) {
            appendEscaped(piece, static_cast<unsigned char>(rest[0]));
        } else if (code < 0x20 || (code >= 0x7f && code < 0xa0) || isFormatOrSeparator(code) ||
                   (escapeQuote && code == '"')) {
            for (std::size_t i = 0; i < length; ++i)
                appendEscaped(piece, static_cast<unsigned char>(rest[i]));
        } else {
            piece.assign(rest.substr(0, length));
        }
        if (taken + step > inputLimit || out.size() + piece.size() + reserve > outputLimit)
            return false;
        out += piece;
        taken += step;
    }
    return true;
}

} // namespace

std::string quoted(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    const bool whole = appendSafe(out, text, limit, std::string::npos, 0, true);
    out += '"';
    if (!whole)
        out += "...";
    return out;
}

std::string quoted(const char *text, std::size_t limit) {
    return quoted(std::string_view(text ? text : ""), limit);
}

std::string oneLine(std::string_view text, std::size_t limit) {
    constexpr std::string_view kCut = "...";
    std::string out;
    // Whole when it fits whole; else cut with room for the mark.
    if (appendSafe(out, text, std::string::npos, limit, 0, false))
        return out;
    out.clear();
    appendSafe(out, text, std::string::npos, limit, kCut.size(), false);
    return out + std::string(kCut);
}

} // namespace safetext
