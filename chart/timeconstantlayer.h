// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"
#include "stepresponse.h"

#include <optional>

// A time constant measured at a PWM step, over the ADC3 lane's data: the fitted curve from the
// step on, the levels before and after it dotted, the point where it is 63 % of the way, and
// "τ ≈ 1,18 s" with the levels beside it. Nothing where the step gave a reason instead.
class TimeConstantLayer : public ChartLayer {
public:
    explicit TimeConstantLayer(const std::optional<StepMeasurement> &measurement)
        : m_measurement(measurement) {}
    void draw(QPainter &p, const ChartFrame &frame) override;

private:
    const std::optional<StepMeasurement> &m_measurement;
};
