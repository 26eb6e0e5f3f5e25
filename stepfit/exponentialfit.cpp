// SPDX-License-Identifier: MIT
#include "exponentialfit.h"

#include <cmath>
#include <cstddef>

namespace {

// Searches over the logarithm of tau alone and lets fitAt solve the other two values directly for
// each candidate. fitExponential scans the grid for the lowest sum of squares, narrows the
// interval around it, and calls fitAt once more at the final tau to fill the result. No state is
// kept between calls.
constexpr int kGrid = 96;

struct Linear {
    double level = 0, amplitude = 0, squares = 0;
};

// The level and amplitude that fit best at this tau, and the residuals' sum of squares.
Linear fitAt(const std::vector<double> &t, const std::vector<double> &y, double tau) {
    const double n = double(t.size());
    double se = 0, see = 0, sy = 0, sey = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double e = std::exp(-t[i] / tau);
        se += e;
        see += e * e;
        sy += y[i];
        sey += e * y[i];
    }
    Linear fit;
    const double det = n * see - se * se;
    if (std::abs(det) < 1e-12 * n * see) {
        // Every sample at the same e: only a level.
        fit.level = sy / n;
    } else {
        // With e = 1, 0.5, 0.25 and y = 3, 2, 1.5, det is 0.875, the amplitude 1.75 / 0.875 = 2
        // and the level (6.5 - 3.5) / 3 = 1.
        fit.amplitude = (n * sey - se * sy) / det;
        fit.level = (sy - fit.amplitude * se) / n;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
        const double r = y[i] - fit.level - fit.amplitude * std::exp(-t[i] / tau);
        fit.squares += r * r;
    }
    return fit;
}

} // namespace

double ExponentialFit::at(double t) const {
    return level + amplitude * std::exp(-t / tau);
}

std::optional<ExponentialFit> fitExponential(const std::vector<double> &t,
                                             const std::vector<double> &y, double shortest,
                                             double longest) {
    // Written as negations so that NaN bounds are refused too; the logarithms need positive
    // bounds.
    if (t.size() < 3 || t.size() != y.size() || !(shortest > 0) || !(longest > shortest))
        return std::nullopt;
    const double lo = std::log(shortest), hi = std::log(longest);
    const double step = (hi - lo) / (kGrid - 1);
    auto squaresAt = [&](double logTau) { return fitAt(t, y, std::exp(logTau)).squares; };
    int best = 0;
    double bestSquares = squaresAt(lo);
    for (int i = 1; i < kGrid; ++i) {
        const double s = squaresAt(lo + i * step);
        if (s < bestSquares) {
            bestSquares = s;
            best = i;
        }
    }
    // Golden section between the best grid point's neighbours.
    double a = lo + std::max(0, best - 1) * step;
    // Clamped to the range: at either end of the grid the interval is one step wide, not two.
    double b = lo + std::min(kGrid - 1, best + 1) * step;
    // As g * g = 1 - g, one inner point serves again after each cut: from 0 to 1 they are 0.382
    // and 0.618, and with b at 0.618 the new d is 0.382. Each round thus costs one new fit.
    const double g = (std::sqrt(5.0) - 1) / 2;
    double c = b - g * (b - a), d = a + g * (b - a);
    double sc = squaresAt(c), sd = squaresAt(d);
    for (int i = 0; i < 60 && b - a > 1e-9; ++i) {
        if (sc < sd) {
            b = d;
            d = c;
            sd = sc;
            c = b - g * (b - a);
            sc = squaresAt(c);
        } else {
            a = c;
            c = d;
            sc = sd;
            d = a + g * (b - a);
            sd = squaresAt(d);
        }
    }
    ExponentialFit fit;
    fit.tau = std::exp((a + b) / 2);
    const Linear linear = fitAt(t, y, fit.tau);
    fit.level = linear.level;
    fit.amplitude = linear.amplitude;
    fit.rms = std::sqrt(linear.squares / double(t.size()));
    // Judged by the grid point, so tau itself may lie up to one step inside the range.
    fit.atShortest = best == 0;
    fit.atLongest = best == kGrid - 1;
    return fit;
}
