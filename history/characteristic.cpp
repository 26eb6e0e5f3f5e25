// SPDX-License-Identifier: MIT
#include "characteristic.h"

#include <algorithm>
#include <array>

namespace {

// The settled value of the plateau of ticks [first, end), if it has one.
std::optional<CharacteristicPoint> settled(const std::vector<HistoryTick> &ticks, std::size_t first,
                                           std::size_t end) {
    // Filled from the newest reading backwards, so last[0] is the latest and sets the sensitivity
    // the others must share.
    std::array<const HistoryTick *, kSettledReadings> last{};
    int n = 0;
    // Stopping above first + 1 leaves out the plateau's first tick: for ticks [10, 14) the indices
    // 13, 12 and 11 are read, so a plateau needs at least four ticks.
    for (std::size_t i = end; i > first + 1 && n < kSettledReadings; --i) {
        const HistoryTick &t = ticks[i - 1];
        // A missing reading is passed over and does not end the search, so the readings used need
        // not be neighbours.
        if (!t.adc3Counts())
            continue;
        // Leaving here with too few readings gives no point, even if older ones agree among
        // themselves.
        if (n > 0 && t.sensitivity != last[0]->sensitivity)
            break;
        last[std::size_t(n++)] = &t;
    }
    if (n < kSettledReadings)
        return std::nullopt;
    const auto [low, high] = std::minmax_element(
        last.begin(), last.end(),
        [](const HistoryTick *a, const HistoryTick *b) { return a->adc3 < b->adc3; });
    // Compared in raw counts, before the sensitivity scales them: 500, 504 and 502 pass, 500 and
    // 505 do not.
    if ((*high)->adc3 - (*low)->adc3 > kSettledSpread)
        return std::nullopt;
    CharacteristicPoint p;
    p.pwm = ticks[first].pwm;
    p.sensitivity = last[0]->sensitivity;
    p.plateaus = 1;
    for (const HistoryTick *t : last)
        p.volts += *t->adc3ShownVolts() / kSettledReadings;
    return p;
}

} // namespace

Characteristic characteristic(const HistoryStore &store, std::int64_t fromMs, std::int64_t toMs,
                              std::size_t limit) {
    const auto &ticks = store.ticks();
    const std::size_t count = std::min(limit, ticks.size());
    const std::size_t begin = std::min(store.lowerBound(fromMs), count);
    // The + 1 makes toMs itself count, and the cap at count keeps ticks beyond the limit out.
    const std::size_t end = std::min(store.lowerBound(toMs + 1), count);

    // Each value's plateaus in the order they came: the latest's sensitivity counts.
    std::array<std::optional<CharacteristicPoint>, 256> byValue;
    std::array<double, 256> sums{};
    for (std::size_t first = begin; first < end;) {
        std::size_t next = first + 1;
        while (next < end && ticks[next].pwm == ticks[first].pwm)
            ++next;
        const std::optional<CharacteristicPoint> p =
            ticks[first].pwm ? settled(ticks, first, next) : std::nullopt;
        if (p) {
            auto &point = byValue[std::size_t(p->pwm)];
            double &sum = sums[std::size_t(p->pwm)];
            // Another sensitivity than the point's starts the mean afresh, as the two cannot be
            // averaged. At the same one the sum is kept apart from the mean: 2.0 V and 2.2 V add
            // up to 4.2, shown as 2.1 V over two plateaus.
            if (!point || point->sensitivity != p->sensitivity) {
                point = p;
                sum = p->volts;
            } else {
                sum += p->volts;
                point->plateaus += 1;
                point->volts = sum / point->plateaus;
            }
        }
        first = next;
    }

    Characteristic c;
    // Walking the array by index gives the points in rising PWM order without a sort.
    for (const auto &p : byValue)
        if (p)
            c.points.push_back(*p);
    for (const CharacteristicPoint &p : c.points)
        c.mixedSensitivity |= p.sensitivity != c.points.front().sensitivity;
    // Each point has a PWM value of its own, so with two or more the divisor below cannot be zero.
    // For (100, 2 V) and (200, 4 V) the slope is (2 * 1000 - 300 * 6) / (2 * 50000 - 300 * 300) =
    // 0.02 and the offset 0.
    if (c.points.size() >= 2 && !c.mixedSensitivity) {
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const CharacteristicPoint &p : c.points) {
            sx += p.pwm;
            sy += p.volts;
            sxx += double(p.pwm) * p.pwm;
            sxy += p.pwm * p.volts;
        }
        const double n = double(c.points.size());
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        c.line = CharacteristicLine{slope, (sy - slope * sx) / n};
    }
    return c;
}
