// SPDX-License-Identifier: MIT
#include "lanelinelayer.h"

#include <QPainter>

void LaneLineLayer::draw(QPainter &p, const ChartFrame &frame) {
    const ChartStyle &style = frame.style;
    for (int i = 0; i < kLanes; ++i) {
        p.save();
        p.setClipRect(frame.lane(i).adjusted(0, -2, 0, 2));
        style.drawLines(p, frame.columns.lines(Lane(i), frame.laneScale(i)),
                        style.lineColour(Lane(i)));
        if (Lane(i) == Lane::Adc3) {
            // On top and dashed: at sensitivity 1 ADC3 settles on PWM/255 of 5 V, right under it.
            style.drawLines(p, frame.columns.lines(Series::Pwm, frame.pwmScale()),
                            style.colours.pwm, Qt::DashLine);
        }
        p.restore();
    }
}
