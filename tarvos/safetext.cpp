// SPDX-License-Identifier: MIT
#include "safetext.h"

namespace tarvos {
namespace {

// Makes text from elsewhere printable on one line, with \xNN in place of bytes that must not reach
// the output raw. quoted() keeps printable ASCII only and its limit counts input bytes; oneLine()
// also keeps valid UTF-8, as judged by sequenceLength(), and its limit counts output bytes.
constexpr char kHex[] = "0123456789abcdef";

void appendEscaped(std::string &out, unsigned char byte) {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

// The length of the valid UTF-8 sequence at the start of `text`, 0 when it is none: no
// overlong form, no surrogate, nothing beyond U+10FFFF.
std::size_t sequenceLength(std::string_view text, char32_t &code) {
    // The text must not be empty; the loop in oneLine() sees to that.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        // 0xc0 and 0xc1 could only begin overlong forms, so two-byte leads start at 0xc2.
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
        // Each byte adds six bits: e2 82 ac gives 0x2, 0x82, then 0x20ac.
        code = (code << 6) | (next & 0x3f);
    }
    // Refuses e0 80 80 (0, below 0x800), ed a0 80 (0xd800) and f4 90 80 80 (0x110000).
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

} // namespace

std::string quoted(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    const std::string_view shown = text.substr(0, limit);
    for (const char ch : shown) {
        const auto c = static_cast<unsigned char>(ch);
        // A quote inside becomes \x22, so it cannot be taken for the closing one.
        if (c >= 0x20 && c < 0x7f && c != '"')
            out += static_cast<char>(c);
        else
            appendEscaped(out, c);
    }
    out += '"';
    if (shown.size() < text.size())
        out += "...";
    return out;
}

std::string quoted(const char *text, std::size_t limit) {
    // A string_view must not be built from a null pointer; null is shown as "".
    return quoted(std::string_view(text ? text : ""), limit);
}

std::string oneLine(std::string_view text, std::size_t limit) {
    constexpr std::string_view kCut = "...";
    std::string out;
    std::string piece;
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t length = sequenceLength(text, code);
        piece.clear();
        if (length == 0) {
            appendEscaped(piece, static_cast<unsigned char>(text[0]));
        } else if (code < 0x20 || (code >= 0x7f && code < 0xa0)) {
            // Controls from 0x80 to 0x9f take two bytes, so U+0085 becomes \xc2\x85.
            for (std::size_t i = 0; i < length; ++i)
                appendEscaped(piece, static_cast<unsigned char>(text[i]));
        } else {
            piece.assign(text.substr(0, length));
        }
        // An invalid byte is passed over alone, so a valid sequence right after it is still
        // recognised.
        text.remove_prefix(length == 0 ? 1 : length);
        // Room is kept for the mark only when something is still to come.
        if (out.size() + piece.size() + (text.empty() ? 0 : kCut.size()) > limit) {
            out += kCut;
            return out;
        }
        out += piece;
    }
    return out;
}

} // namespace tarvos
