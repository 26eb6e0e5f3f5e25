// SPDX-License-Identifier: MIT
#include "lanelinelayer.h"

#include <QPainter>

void LaneLineLayer::draw(QPainter &p, const ChartFrame &frame) {
    const ChartStyle &style = frame.style;
    for (int i = 0; i < kLanes; ++i) {
        p.save();
        p.setClipRect(frame.lane(i).adjusted(0, -2, 0, 2));
        if (frame.view.shows(Lane(i)))
            style.drawLines(p, frame.columns.lines(Lane(i), frame.laneScale(i)),
                            style.pen(Lane(i)));
        // On top, thin and dashed: at sensitivity 1 ADC3 settles on PWM/255 of 5 V, right under
        // it, and shows on both sides of the dashes.
        if (Lane(i) == Lane::Adc3 && frame.view.shows(Series::Pwm))
            style.drawLines(p, frame.columns.lines(Series::Pwm, frame.pwmScale()),
                            style.pen(Series::Pwm));
        p.restore();
    }
}
