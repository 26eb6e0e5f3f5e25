// SPDX-License-Identifier: MIT
#pragma once

// The reference board of the tests against tiny13-sim: fixed readings, and what the panel
// shows for them.

#include "ticks.h"

#include <QStringList>

namespace reference {

constexpr int kAdc2 = 512;
constexpr int kAdc3 = 1000;
constexpr int kFreq = 1234;
// tiny13-sim's options for it.
inline const QStringList kSimArgs{"--adc2", "512", "--adc3", "1000", "--freq", "1234"};
inline std::vector<int> replies() {
    return tickReplies(kAdc2, kAdc3, kFreq);
}
// The readouts at sensitivity 1, and the bar: 1000 * 2.4 twips = 160 pixels.
inline const TickTexts kTexts{" 2.50 V   ", " 4.89 V   ", " 1234 kHz"};
constexpr int kBarPixels = 160;

} // namespace reference
