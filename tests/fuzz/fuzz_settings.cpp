// SPDX-License-Identifier: MIT
// libFuzzer target for the settings parser: whatever it accepts is exactly one canonical
// settings text (parity letter aside), and names a port in range.
#include "settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const auto s = tarvos::parseSettings(text);
    if (!s)
        return 0;
    if (s->port < 1 || s->port > 255 || !tarvos::isSupportedBaud(s->baud))
        std::abort();
    const std::string canonical = "COM" + std::to_string(s->port) + ":" + std::to_string(s->baud) +
                                  "," + s->parity + "," + std::to_string(s->dataBits) + "," +
                                  std::to_string(s->stopBits);
    std::string upper = text;
    const auto comma = upper.find(',');
    if (comma != std::string::npos && comma + 1 < upper.size() && upper[comma + 1] >= 'a' &&
        upper[comma + 1] <= 'z')
        upper[comma + 1] = static_cast<char>(upper[comma + 1] - 'a' + 'A');
    if (upper != canonical)
        std::abort();
    return 0;
}
