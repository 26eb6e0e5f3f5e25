// SPDX-License-Identifier: MIT
#pragma once

// The time constant of the RC filter between the PWM output and ADC3, from the history: at a
// step of the PWM setting, ADC3's readings after it are fitted with an exponential (least
// squares: the level it settles at, its distance from there, the time constant), the level
// before it taken from the readings just before. A step that shows no time constant gets a
// plain German reason instead. Qt Core only, no widget.

#include "historystore.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

// What the time constant was measured from and what it is.
struct TimeConstant {
    double tauSeconds = 0;
    std::int64_t stepMs = 0; // the step's moment as the fit places it, on the session's clock
    std::int64_t endMs = 0;  // the last reading fitted
    double startVolts = 0;   // ADC3 at the board before the step ...
    double endVolts = 0;     // ... and where it settles after it
    int sensitivity = 1;     // of every reading used: the levels as shown are times this
    int pwmFrom = 0, pwmTo = 0;

    // The fitted response at the board, from the step on (before it, the start level).
    double voltsAt(std::int64_t sessionMs) const;
};

// Why a step shows no time constant.
enum class StepProblem {
    None,
    NoStep,
    SeveralSteps,
    NoLevelBefore,
    TooFewReadings,
    CutByView,
    CutByCursor,
    NotSettledYet,
    NextStepTooSoon,
    TooSmall,
    TooNoisy,
    TooFast,
    SensitivityChanged,
};

struct StepMeasurement {
    std::optional<TimeConstant> timeConstant;
    StepProblem problem = StepProblem::None;
    QString reason; // when there is no time constant

    // "τ ≈ 1,18 s", or the reason.
    QString text() const;
    // With what it was measured from: "τ ≈ 1,18 s, ADC3 wie angezeigt von 0,12 V auf 4,87 V
    // (×1), PWM von 20 auf 230"; or the reason.
    QString details() const;
};

// The part of the history a measurement may use: its ticks from `fromMs` to `toMs` (of the
// store's first `limit`), between the view's edges or between the two cursors.
struct StepWindow {
    enum class Edges { View, Cursors };
    std::int64_t fromMs = 0, toMs = 0;
    std::size_t limit = std::numeric_limits<std::size_t>::max();
    Edges edges = Edges::View;
};

// At the PWM step nearest to `nearMs`, no more than `reachMs` from it.
StepMeasurement measureStepNear(const HistoryStore &store, std::int64_t nearMs,
                                std::int64_t reachMs, const StepWindow &window);
// At the one PWM step inside the window (between the cursors).
StepMeasurement measureStepWithin(const HistoryStore &store, const StepWindow &window);

// "τ ≈ 1,18 s": three digits, in the locale's decimal mark.
QString timeConstantText(double seconds);
