// SPDX-License-Identifier: MIT
#pragma once

// The least-squares fit of a decaying exponential, y = level + amplitude * exp(-t / tau), to
// samples: plain maths, no Qt.

#include <optional>
#include <vector>

struct ExponentialFit {
    double level = 0;     // where it settles
    double amplitude = 0; // its distance from there at t = 0
    double tau = 0;       // its time constant, in the samples' unit of time
    double rms = 0;       // the residuals' root mean square
    // Whether the best tau lay at an end of the range searched: no time constant in it.
    bool atShortest = false, atLongest = false;

    double at(double t) const;
};

// The fit to samples (t[i], y[i]) over time constants from `shortest` to `longest`; none with
// fewer than three samples. For each tau the level and the amplitude follow by linear least
// squares, so only tau is searched: over a logarithmic grid, then by golden section around
// the grid's best.
std::optional<ExponentialFit> fitExponential(const std::vector<double> &t,
                                             const std::vector<double> &y, double shortest,
                                             double longest);
