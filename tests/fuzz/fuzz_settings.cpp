// SPDX-License-Identifier: MIT
// libFuzzer target for the settings parser: whatever it accepts is exactly one canonical
// settings text (parity letter aside), names a port in range and only the line settings
// written out below; and every one of those is accepted.
#include "settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The documented settings, spelled out here rather than taken from the library's own table.
constexpr int kRates[] = {50,     75,     110,    134,    150,    200,     300,    600,
                          1200,   1800,   2400,   4800,   9600,   19200,   38400,  57600,
                          115200, 230400, 460800, 500000, 921600, 1000000, 2000000};
constexpr char kParities[] = {'N', 'E', 'O'};
constexpr int kDataBits[] = {7, 8};
constexpr int kStopBits[] = {1, 2};

template <typename T, std::size_t N> bool among(const T (&allowed)[N], T value) {
    return std::find(std::begin(allowed), std::end(allowed), value) != std::end(allowed);
}

std::string canonical(const tarvos::PortSettings &s) {
    return "COM" + std::to_string(s.port) + ":" + std::to_string(s.baud) + "," + s.parity + "," +
           std::to_string(s.dataBits) + "," + std::to_string(s.stopBits);
}

[[noreturn]] void fail(const char *what, const std::string &text) {
    std::fprintf(stderr, "fuzz_settings: %s: \"%s\"\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (int baud : kRates)
        for (char parity : kParities)
            for (int data : kDataBits)
                for (int stop : kStopBits) {
                    const tarvos::PortSettings want{255, baud, parity, data, stop};
                    const auto got = tarvos::parseSettings(canonical(want));
                    if (!got || canonical(*got) != canonical(want))
                        fail("a documented setting is refused", canonical(want));
                }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto s = tarvos::parseSettings(text);
    if (!s)
        return 0;
    if (s->port < 1 || s->port > 255)
        fail("port out of range", text);
    if (!among(kRates, s->baud) || !among(kParities, s->parity) || !among(kDataBits, s->dataBits) ||
        !among(kStopBits, s->stopBits))
        fail("a line setting that is not documented", text);
    std::string upper = text;
    const auto comma = upper.find(',');
    if (comma != std::string::npos && comma + 1 < upper.size() && upper[comma + 1] >= 'a' &&
        upper[comma + 1] <= 'z')
        upper[comma + 1] = static_cast<char>(upper[comma + 1] - 'a' + 'A');
    if (upper != canonical(*s))
        fail("accepted, but not in its canonical form", text);
    return 0;
}
