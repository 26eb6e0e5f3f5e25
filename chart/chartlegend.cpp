// SPDX-License-Identifier: MIT
#include "chartlegend.h"

#include "chartframe.h"

#include <QFontMetrics>

#include <cmath>

namespace {

// Lays the legend out from a fixed table of names, one row per lane, each row running left to
// right inside the gap above its lane. Nothing is kept between calls: the hit test lays the
// entries out again, so it needs the same plot, gap and font metrics as the drawing it is to
// match.
struct Named {
    Series series;
    const char *name;
};
// Lane by lane: the PWM shares ADC3's lane and its scale is on the right.
const std::vector<std::vector<Named>> kLanesNamed{
    {{Series::Adc2, "ADC2 (V)"}},
    {{Series::Adc3, "ADC3 wie angezeigt (V)"}, {Series::Pwm, "PWM (0 bis 255, rechts)"}},
    {{Series::Freq, "Frequenz (kHz)"}},
};

} // namespace

std::vector<LegendEntry> legendEntries(QRectF plot, double laneGap, const QFontMetrics &fm,
                                       bool boxes) {
    std::vector<LegendEntry> entries;
    const double h = fm.height();
    const double boxSide = boxes ? std::round(fm.ascent() * 0.8) : 0;
    const double sampleLength = std::round(h * 1.8);
    for (int lane = 0; lane < int(kLanesNamed.size()); ++lane) {
        const QRectF frame = ChartFrame::laneRect(plot, lane, laneGap);
        const double bottom = ChartFrame::legendRect(frame, laneGap, fm).bottom() - 2;
        const double baseline = bottom - fm.descent();
        // Half way up the text: with ascent 12 and descent 3 this is 4.5 above the baseline, so
        // box and sample line up with the name.
        const double middle = baseline - fm.ascent() / 2.0 + fm.descent() / 2.0;
        double x = frame.left();
        for (const Named &n : kLanesNamed[std::size_t(lane)]) {
            LegendEntry e;
            e.series = n.series;
            e.name = QString::fromUtf8(n.name);
            // Kept before the box moves x on, so that the clickable area takes in the box.
            const double left = x;
            if (boxes) {
                e.box = QRectF(x, std::round(middle - boxSide / 2), boxSide, boxSide);
                x += boxSide + h / 3;
            }
            e.sample = QLineF(x, std::round(middle), x + sampleLength, std::round(middle));
            x += sampleLength + h / 3;
            e.text = QPointF(x, baseline);
            x += fm.horizontalAdvance(e.name);
            e.rect = QRectF(QPointF(left, bottom - h), QPointF(x, bottom + 1));
            entries.push_back(e);
            x += h; // to the next entry
        }
    }
    return entries;
}

std::optional<Series> legendSeriesAt(QRectF plot, double laneGap, const QFontMetrics &fm,
                                     QPointF point) {
    // Laid out with boxes, as on the screen, since the boxes shift everything to their right.
    for (const LegendEntry &e : legendEntries(plot, laneGap, fm, true))
        if (e.rect.contains(point))
            return e.series;
    return std::nullopt;
}
