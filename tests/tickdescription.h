// SPDX-License-Identifier: MIT
#pragma once

// A history tick in words, every field of it, for the message of a check that compares ticks.

#include "historystore.h"

#include <QString>

inline QString describe(const HistoryTick &t) {
    return QStringLiteral("wall %1 session %2 arrived %3 adc2 %4 adc3 %5 freq %6 sens %7 pwm %8")
        .arg(t.wallMs)
        .arg(t.sessionMs)
        .arg(t.arrived)
        .arg(t.adc2)
        .arg(t.adc3)
        .arg(t.freq)
        .arg(t.sensitivity)
        .arg(t.pwm);
}
