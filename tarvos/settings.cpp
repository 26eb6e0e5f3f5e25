// SPDX-License-Identifier: MIT
#include "settings.h"

#include "baudrates.h"

#include <algorithm>
#include <array>

namespace tarvos {
namespace {

// Decimal digits only, no sign, no leading zero, at most `maxDigits` of them.
std::optional<int> takeNumber(std::string_view &text, std::size_t maxDigits) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    // A lone "0" passes, while "07" is refused. On refusal `text` is left as it was, since the
    // digits are removed only at the end.
    if (n == 0 || n > maxDigits || (n > 1 && text[0] == '0'))
        return std::nullopt;
    int value = 0;
    // The digit limit keeps this from overflowing: callers allow at most 7 digits, so 9999999 is
    // the largest value.
    for (std::size_t i = 0; i < n; ++i)
        value = value * 10 + (text[i] - '0');
    text.remove_prefix(n);
    return value;
}

bool takeChar(std::string_view &text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

#define TARVOS_RATE(rate) rate,
constexpr int kBauds[] = {TARVOS_BAUD_RATES(TARVOS_RATE)};
#undef TARVOS_RATE

} // namespace

std::optional<int> parsePortNumber(std::string_view text) {
    std::string_view rest = text;
    const auto port = takeNumber(rest, 3);
    // "12x" leaves "x" in `rest` and is refused; "0" and "256" are read as numbers but fall
    // outside the range.
    if (!port || !rest.empty() || *port < 1 || *port > 255)
        return std::nullopt;
    return port;
}

bool isSupportedBaud(int baud) {
    return std::find(std::begin(kBauds), std::end(kBauds), baud) != std::end(kBauds);
}

std::optional<PortSettings> parseSettings(std::string_view text) {
    PortSettings s;
    if (!text.starts_with("COM"))
        return std::nullopt;
    text.remove_prefix(3);

    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto port = parsePortNumber(text.substr(0, colon));
    if (!port)
        return std::nullopt;
    s.port = *port;
    text.remove_prefix(colon + 1);

    // The comma is consumed only once the rate is accepted, which leaves `text` at the parity
    // letter.
    auto baud = takeNumber(text, 7);
    if (!baud || !isSupportedBaud(*baud) || !takeChar(text, ','))
        return std::nullopt;
    s.baud = *baud;

    // `front()` on an empty view is undefined, so text ending after "9600," must stop here.
    if (text.empty())
        return std::nullopt;
    // Lower case is folded before the check, so "n" is stored as 'N', the form that SimPort::open
    // compares with.
    char parity = text.front();
    if (parity >= 'a' && parity <= 'z')
        parity = static_cast<char>(parity - 'a' + 'A');
    if (parity != 'N' && parity != 'E' && parity != 'O')
        return std::nullopt;
    text.remove_prefix(1);
    s.parity = parity;
    if (!takeChar(text, ','))
        return std::nullopt;

    // A failed takeChar consumes nothing, so the '8' test still sees the same character.
    if (takeChar(text, '7'))
        s.dataBits = 7;
    else if (takeChar(text, '8'))
        s.dataBits = 8;
    else
        return std::nullopt;
    if (!takeChar(text, ','))
        return std::nullopt;

    if (takeChar(text, '1'))
        s.stopBits = 1;
    else if (takeChar(text, '2'))
        s.stopBits = 2;
    else
        return std::nullopt;

    // "1.5" stop bits end here: the '1' is taken and ".5" remains.
    if (!text.empty())
        return std::nullopt;
    return s;
}

} // namespace tarvos
