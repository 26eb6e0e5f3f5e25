// SPDX-License-Identifier: MIT
#include "stepresponse.h"

#include "exponentialfit.h"
#include "volttext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Below this ADC3 barely moves: a count or two of noise is a tenth of it.
constexpr double kSmallestStepCounts = 10;
// Residuals beyond this share of the step leave the curve's shape to the noise.
constexpr double kNoisiest = 0.1;
// A reading carries the response when it is this many times the noise away from the level.
constexpr double kAboveNoise = 3;
// Fitted up to at least this many time constants after the step: 95 % of the way.
constexpr double kSettledTaus = 3;
// The readings before the step whose mean is its start level.
constexpr int kLevelReadings = 3;

const double kCountVolts = readingVolts(1);

QString volts(double v) {
    return voltnumber(v, QLocale().decimalPoint()) + QStringLiteral(" V");
}

StepMeasurement refused(StepProblem problem, const QString &reason) {
    StepMeasurement m;
    m.problem = problem;
    m.reason = reason;
    return m;
}

// The response ended before ADC3 settled: by what.
StepMeasurement cutOff(StepProblem cut) {
    switch (cut) {
    case StepProblem::NextStepTooSoon:
        return refused(cut, QStringLiteral("Die nächste Stufe der PWM-Linie kommt, bevor ADC3 "
                                           "eingeschwungen ist."));
    case StepProblem::NotSettledYet:
        return refused(cut, QStringLiteral("ADC3 ist bis zum letzten Messwert noch nicht "
                                           "eingeschwungen."));
    case StepProblem::CutByCursor:
        return refused(cut, QStringLiteral("Der zweite Cursor liegt, bevor ADC3 eingeschwungen "
                                           "ist: bitte ihn weiter nach rechts setzen."));
    default:
        return refused(cut, QStringLiteral("Der Ausschnitt endet, bevor ADC3 eingeschwungen ist: "
                                           "bitte einen längeren Zeitraum wählen oder weiter nach "
                                           "rechts schieben."));
    }
}

struct Ticks {
    std::size_t first = 0, end = 0;
};

Ticks ticksIn(const HistoryStore &store, const StepWindow &window) {
    const std::size_t count = std::min(window.limit, store.size());
    return {std::min(store.lowerBound(window.fromMs), count),
            std::min(store.lowerBound(window.toMs + 1), count)};
}

bool stepAt(const HistoryStore &store, std::size_t i) {
    return i > 0 && store.ticks()[i].pwm != store.ticks()[i - 1].pwm;
}

// The fit of ADC3 after the step at tick `step` (its first tick with the new setting).
StepMeasurement measureAt(const HistoryStore &store, std::size_t step, const StepWindow &window) {
    const auto &ticks = store.ticks();
    const Ticks in = ticksIn(store, window);
    const bool cursors = window.edges == StepWindow::Edges::Cursors;

    // The readings after the step, up to the next step or the window's end.
    std::size_t end = step + 1;
    while (end < in.end && !stepAt(store, end))
        ++end;
    const StepProblem cut = end < in.end ? StepProblem::NextStepTooSoon
                            : in.end == std::min(window.limit, ticks.size())
                                ? StepProblem::NotSettledYet
                            : cursors ? StepProblem::CutByCursor
                                      : StepProblem::CutByView;

    // The level before: the last few readings with the setting before the step.
    std::vector<double> before;
    std::size_t levelFrom = step;
    while (levelFrom > in.first && ticks[levelFrom - 1].pwm == ticks[step - 1].pwm &&
           int(before.size()) < kLevelReadings) {
        --levelFrom;
        if (const auto c = ticks[levelFrom].adc3Counts())
            before.push_back(readingVolts(*c));
    }
    if (before.empty())
        return refused(StepProblem::NoLevelBefore,
                       cursors ? QStringLiteral("Vor der Stufe liegt zwischen den Cursorn kein "
                                                "Messwert von ADC3: bitte den ersten Cursor "
                                                "weiter nach links setzen.")
                               : QStringLiteral("Vor der Stufe liegt im Ausschnitt kein Messwert "
                                                "von ADC3: bitte weiter nach links schieben."));
    double start = 0;
    for (double v : before)
        start += v;
    start /= double(before.size());

    // Every reading used at one sensitivity, so its levels as shown are one pair.
    const int sensitivity = ticks[step].sensitivity;
    for (std::size_t i = levelFrom; i < end; ++i)
        if (ticks[i].sensitivity != sensitivity)
            return refused(StepProblem::SensitivityChanged,
                           QStringLiteral("Die Empfindlichkeit ändert sich während der Messung: "
                                          "bitte eine Stufe mit gleicher Empfindlichkeit wählen."));

    std::vector<double> t, y;
    const std::int64_t firstMs = ticks[step].sessionMs;
    for (std::size_t i = step; i < end; ++i)
        if (const auto c = ticks[i].adc3Counts()) {
            t.push_back(double(ticks[i].sessionMs - firstMs) / 1000);
            y.push_back(readingVolts(*c));
        }
    if (t.size() < 3) {
        // Too few ticks is a cut; ticks enough, but without answers, a silent board.
        if (end - step < 3)
            return cutOff(cut);
        return refused(StepProblem::TooFewReadings,
                       QStringLiteral("Nach der Stufe hat ADC3 zu wenige Messwerte: die Platine "
                                      "hat nicht geantwortet."));
    }

    // The readings' spacing bounds what can be seen: from a twentieth of it to a third of the
    // stretch fitted, so the curve has settled within it (and, longer, would fit as a line).
    const double interval = (t.back() - t.front()) / double(t.size() - 1);
    const auto fit = fitExponential(t, y, interval / 20, t.back() / kSettledTaus);
    const double rise = fit ? fit->level - start : 0;
    const double shown = double(sensitivity);
    if (!fit || std::abs(rise) < kSmallestStepCounts * kCountVolts)
        return refused(StepProblem::TooSmall,
                       QStringLiteral("Die Stufe ist zu klein: ADC3 ändert sich nur um %1.")
                           .arg(volts(std::abs(rise) * shown)));
    if (fit->rms > kNoisiest * std::abs(rise))
        return refused(StepProblem::TooNoisy,
                       QStringLiteral("ADC3 schwankt zu stark (um %1 bei einer Stufe von %2), um "
                                      "die Zeitkonstante zu bestimmen.")
                           .arg(volts(fit->rms * shown), volts(std::abs(rise) * shown)));
    const double noise = std::max(kAboveNoise * fit->rms, 1.5 * kCountVolts);
    const auto carrying = std::count_if(t.begin(), t.end(), [&](double ti) {
        return std::abs(fit->amplitude * std::exp(-ti / fit->tau)) >= noise;
    });
    if (fit->atShortest || carrying < 2)
        return refused(StepProblem::TooFast,
                       QStringLiteral("ADC3 folgt der Stufe schneller, als gemessen wird (alle "
                                      "%1 s): die Zeitkonstante ist deutlich kürzer.")
                           .arg(QLocale().toString(interval, 'f', 1)));
    if (fit->atLongest)
        return cutOff(cut);

    TimeConstant tc;
    tc.tauSeconds = fit->tau;
    tc.startVolts = start;
    tc.endVolts = fit->level;
    tc.sensitivity = sensitivity;
    tc.pwmFrom = ticks[step - 1].pwm;
    tc.pwmTo = ticks[step].pwm;
    tc.endMs = firstMs + std::llround(t.back() * 1000);
    // Where the curve leaves the start level, between the last tick before and the first after.
    double leaves = 0;
    const double ratio = (start - fit->level) / fit->amplitude;
    if (ratio > 0)
        leaves = -fit->tau * std::log(ratio);
    const double earliest = double(ticks[step - 1].sessionMs - firstMs) / 1000;
    tc.stepMs = firstMs + std::llround(std::clamp(leaves, earliest, 0.0) * 1000);
    StepMeasurement m;
    m.timeConstant = tc;
    return m;
}

} // namespace

double TimeConstant::voltsAt(std::int64_t sessionMs) const {
    if (sessionMs <= stepMs)
        return startVolts;
    const double t = double(sessionMs - stepMs) / 1000;
    return endVolts + (startVolts - endVolts) * std::exp(-t / tauSeconds);
}

QString StepMeasurement::text() const {
    return timeConstant ? timeConstantText(timeConstant->tauSeconds) : reason;
}

QString StepMeasurement::details() const {
    if (!timeConstant)
        return reason;
    const TimeConstant &tc = *timeConstant;
    return QStringLiteral("%1, ADC3 wie angezeigt von %2 auf %3 (×%4), PWM von %5 auf %6")
        .arg(timeConstantText(tc.tauSeconds), volts(tc.startVolts * tc.sensitivity),
             volts(tc.endVolts * tc.sensitivity), QString::number(tc.sensitivity),
             QString::number(tc.pwmFrom), QString::number(tc.pwmTo));
}

QString timeConstantText(double seconds) {
    const int decimals = seconds < 10 ? 2 : seconds < 100 ? 1 : 0;
    return QStringLiteral("τ ≈ %1 s").arg(QLocale().toString(seconds, 'f', decimals));
}

StepMeasurement measureStepNear(const HistoryStore &store, std::int64_t nearMs,
                                std::int64_t reachMs, const StepWindow &window) {
    const auto &ticks = store.ticks();
    const Ticks in = ticksIn(store, window);
    std::optional<std::size_t> best;
    std::int64_t bestDistance = reachMs;
    for (std::size_t i = std::max<std::size_t>(in.first, 1); i < in.end; ++i) {
        if (!stepAt(store, i))
            continue;
        // Somewhere between the tick before and this one.
        const std::int64_t at = (ticks[i - 1].sessionMs + ticks[i].sessionMs) / 2;
        const std::int64_t distance = std::abs(at - nearMs);
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (!best)
        return refused(StepProblem::NoStep,
                       QStringLiteral("Hier ist keine Stufe der PWM-Linie: bitte nahe an einer "
                                      "Stufe messen."));
    return measureAt(store, *best, window);
}

StepMeasurement measureStepWithin(const HistoryStore &store, const StepWindow &window) {
    const Ticks in = ticksIn(store, window);
    std::vector<std::size_t> steps;
    for (std::size_t i = in.first + 1; i < in.end; ++i)
        if (stepAt(store, i))
            steps.push_back(i);
    if (steps.empty())
        return refused(StepProblem::NoStep,
                       QStringLiteral("Zwischen den Cursorn liegt keine Stufe der PWM-Linie."));
    if (steps.size() > 1)
        return refused(StepProblem::SeveralSteps,
                       QStringLiteral("Zwischen den Cursorn liegen %1 Stufen der PWM-Linie: "
                                      "bitte die Cursor um nur eine legen.")
                           .arg(steps.size()));
    return measureAt(store, steps.front(), window);
}
