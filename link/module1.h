// SPDX-License-Identifier: MIT
#pragma once

// The serial library's operations, of the same types as in tarvos.h. The library (libtarvos.so,
// tarvos.dll on Windows) is loaded by name on the first call of any of them, from the first of:
// the folders of LD_LIBRARY_PATH, the program's own folder, the installed library folder, the
// system's search; on Windows from the program's own folder, then the system's search. When it
// or one of its operations cannot be found, one line on standard error says so and where it
// looked, and the calls behave as with no port: OPENCOM gives 0, READBYTE -1, the rest do
// nothing. LASTERROR and LASTREASON, beside the ten, are looked up too and may be missing.

#include <QString>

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

// Why the last OPENCOM gave 0, in one line for the user: the library's own reason (LASTERROR,
// when the library has it; empty when it has not), or, when there is no library, where the
// panel looked for it. Loads it if needed.
QString openFailureReason();

// The kind of that failure: the library's word and detail (LASTREASON; empty when the library
// lacks it), or kNoLibrary when there is no library. Loads it if needed.
inline constexpr char kNoLibrary[] = "nolibrary";
QString openFailureKind();

} // namespace Module1
