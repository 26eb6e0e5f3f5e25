#pragma once

// The serial library's operations. The library (libtarvos.so) is loaded by name on the
// first call of any of them. When it or one of its operations cannot be found, one line on
// standard error says so and the calls behave as with no port: OPENCOM gives 0, READBYTE -1,
// the rest do nothing.

#include <cstdint>
#include <string>

namespace Module1 {

std::int16_t OPENCOM(const char *settings);
void CLOSECOM();
void TIMEOUTS(std::int16_t ms);
void TIMEINIT();
void DTR(std::int16_t on);
void RTS(std::int16_t on);
void DELAY(double ms);
void SENDBYTE(std::int16_t value);
std::int16_t READBYTE();
void CLEARBUFFER();

// The file the library was loaded from; empty when it could not be loaded. Loads it if needed.
std::string libraryPath();

} // namespace Module1
