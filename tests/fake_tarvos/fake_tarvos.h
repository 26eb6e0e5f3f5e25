// SPDX-License-Identifier: MIT
#pragma once

// Control side of the recording stand-in for the serial library: it records every call in
// order and plays scripted reply bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fake {

// Forgets the calls and replies; OPENCOM gives 1 again.
void reset();
void setOpenResult(std::int16_t result);
// What LASTERROR and LASTREASON give (built with TARVOS_FAKE_WITHOUT_LASTERROR, the stand-in
// of an older library, it has neither).
void setOpenReason(const std::string &reason, const std::string &kind = {});
// Bytes that READBYTE returns, in order; once they run out it returns -1.
void queueReplies(const std::vector<int> &bytes);
std::size_t pendingReplies();
// "OPENCOM COM3:9600,N,8,1", "RTS 1", "SENDBYTE 56", "READBYTE", "DELAY 100", ...
std::vector<std::string> calls();
// Called after each call is recorded, with the call's text.
void setObserver(std::function<void(const std::string &)> observer);

} // namespace fake
