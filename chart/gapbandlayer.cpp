// SPDX-License-Identifier: MIT
#include "gapbandlayer.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

void GapBandLayer::draw(QPainter &p, const ChartFrame &frame) {
    const QRectF plot = frame.plot;
    const QString label = QStringLiteral("keine Antwort");
    const QFontMetrics fm(p.font());
    p.save();
    p.setClipRect(plot);
    for (const GapBand &g : frame.columns.gaps()) {
        const QRectF band(QPointF(std::max(g.fromX, plot.left()) - 1, plot.top()),
                          QPointF(std::min(g.toX, plot.right()) + 1, plot.bottom()));
        if (band.width() <= 0)
            continue;
        if (m_pass == Pass::Bands) {
            p.fillRect(band, frame.style.gap);
            continue;
        }
        // On one line, on two where that is too wide, or not at all.
        QString text = label;
        if (band.width() < fm.horizontalAdvance(label) + 6)
            text.replace(QLatin1Char(' '), QLatin1Char('\n'));
        QRectF box = fm.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignHCenter, text);
        if (band.width() < box.width() + 6)
            continue;
        box.moveCenter(QPointF(band.center().x(), plot.top() + box.height() / 2 + 1));
        p.fillRect(box.adjusted(-2, 0, 2, 0), frame.style.gap);
        p.setPen(frame.style.text);
        p.drawText(box, Qt::AlignHCenter, text);
    }
    p.restore();
}
