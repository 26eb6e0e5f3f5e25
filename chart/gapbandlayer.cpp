// SPDX-License-Identifier: MIT
#include "gapbandlayer.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

// Marks the stretches without values, from the gaps and the missed ticks that the frame's columns
// hold. Both kinds go through drawBands(), which, by the layer's pass, either fills the bands or
// writes their labels, so that the two can lie at different heights in the layer stack.
void GapBandLayer::draw(QPainter &p, const ChartFrame &frame) {
    p.save();
    p.setClipRect(frame.plot);
    drawBands(p, frame, frame.columns.gaps(), QBrush(frame.style.gap),
              QStringLiteral("keine Antwort"));
    drawBands(p, frame, frame.columns.missed(), QBrush(frame.style.gap, Qt::BDiagPattern),
              QStringLiteral("keine Messung"));
    p.restore();
}

void GapBandLayer::drawBands(QPainter &p, const ChartFrame &frame,
                             const std::vector<GapBand> &bands, const QBrush &fill,
                             const QString &label) const {
    const QRectF plot = frame.plot;
    const QFontMetrics fm(p.font());
    for (const GapBand &g : bands) {
        // Cut to the plot and widened by a pixel on each side, so a band of no width still shows 2
        // pixels. One wholly outside gets a negative width and is skipped.
        const QRectF band(QPointF(std::max(g.fromX, plot.left()) - 1, plot.top()),
                          QPointF(std::min(g.toX, plot.right()) + 1, plot.bottom()));
        if (band.width() <= 0)
            continue;
        if (m_pass == Pass::Bands) {
            p.fillRect(band, fill);
            continue;
        }
        // On one line, on two where that is too wide, or not at all.
        QString text = label;
        if (band.width() < fm.horizontalAdvance(label) + 6)
            text.replace(QLatin1Char(' '), QLatin1Char('\n'));
        // Measured after the break is put in, so the box has the width of the longer word.
        QRectF box = fm.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignHCenter, text);
        if (band.width() < box.width() + 6)
            continue;
        box.moveCenter(QPointF(band.center().x(), plot.top() + box.height() / 2 + 1));
        p.fillRect(box.adjusted(-2, 0, 2, 0), frame.style.gap);
        p.setPen(frame.style.text);
        p.drawText(box, Qt::AlignHCenter, text);
    }
}
