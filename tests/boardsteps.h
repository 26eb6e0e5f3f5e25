// SPDX-License-Identifier: MIT
#pragma once

// A history made by the simulated board's model (board/) as the panel polls it, every 1100 ms,
// with the PWM stepped at given moments between two ticks: what the time constant's tests and
// the chart's windows measure.

#include "boardoptions.h"
#include "historystore.h"

#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace boardsteps {

constexpr std::int64_t kTickMs = 1100;

struct PwmStep {
    double atSeconds; // on the model's clock, between two ticks
    int setting;
};

struct Run {
    std::string options;        // the board's, as TARVOS_SIM takes them
    std::vector<PwmStep> steps; // the first one at 0 s: the setting from the start
    double seconds = 60;
    // Per tick: whether the board was silent, and the sensitivity.
    std::function<bool(int)> silent = [](int) { return false; };
    std::function<int(int)> sensitivity = [](int) { return 1; };
    // Counts of interference added to each tick's ADC3 reading.
    std::function<int(int)> interference = [](int) { return 0; };
};

// The ticks of `run`, each 1100 ms after the one before, the first at 0 ms of the session (on
// 22.12.2026 at 9:00 on the system's clock); an empty store when the options are bad.
inline HistoryStore boardHistory(const Run &run) {
    HistoryStore store;
    std::string error;
    const auto options = parseBoardOptions(run.options, error);
    if (!options)
        return store;
    BoardModel board(options->model);
    const std::int64_t wall = QDateTime(QDate(2026, 12, 22), QTime(9, 0)).toMSecsSinceEpoch();
    std::size_t next = 0;
    int pwm = 0;
    for (int i = 0; i * kTickMs <= std::int64_t(run.seconds * 1000); ++i) {
        const double at = double(i * kTickMs) / 1000;
        // The scroll bar's changes land between ticks, each sent at once.
        while (next < run.steps.size() && run.steps[next].atSeconds <= at) {
            board.setPwm(run.steps[next].setting, BoardModel::Seconds(run.steps[next].atSeconds));
            pwm = run.steps[next].setting;
            ++next;
        }
        TickReadings r;
        r.sensitivity = run.sensitivity(i);
        if (!run.silent(i)) {
            // The three commands of a tick, a few milliseconds apart on the line.
            r.adc2 = board.adc2(BoardModel::Seconds(at));
            r.adc3 = std::max(0, board.adc3(BoardModel::Seconds(at + 0.005)) + run.interference(i));
            r.freq = board.freq(BoardModel::Seconds(at + 0.010));
        }
        store.append(makeHistoryTick(r, pwm ? std::optional(pwm) : std::nullopt, wall + i * kTickMs,
                                     i * kTickMs));
    }
    return store;
}

} // namespace boardsteps
