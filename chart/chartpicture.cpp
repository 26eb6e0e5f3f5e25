// SPDX-License-Identifier: MIT
#include "chartpicture.h"

#include "characteristicplot.h"
#include "historychartwidget.h"
#include "timespan.h"

#include <QDateTime>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

QString ChartPicture::title() const {
    const QString what = m_content == Content::Characteristic ? QStringLiteral("Kennlinie")
                                                              : QStringLiteral("Verlauf");
    const ChartView &view = m_chart.view();
    const TimeRange time = view.visibleRange();
    const HistoryStore &store = view.store();
    const std::size_t count = std::min(view.tickLimit(), store.size());
    const std::size_t first = std::min(store.lowerBound(time.fromMs), count);
    const std::size_t end = std::min(store.lowerBound(time.toMs + 1), count);
    if (first >= end)
        return QStringLiteral("Tiny13 – %1 (keine Messwerte im gezeigten Zeitraum)").arg(what);
    // On the axis' clock, so the title and the times beneath agree.
    const std::int64_t clockOffset = view.clockOffsetMs();
    const QDateTime from =
        QDateTime::fromMSecsSinceEpoch(store.ticks()[first].sessionMs + clockOffset);
    const QDateTime to =
        QDateTime::fromMSecsSinceEpoch(store.ticks()[end - 1].sessionMs + clockOffset);
    return QStringLiteral("Tiny13 – %1 %2").arg(what, timeSpanText(from, to));
}

QImage ChartPicture::image(int width) const {
    const QFont font = m_chart.font();
    const double scale = double(width) / std::max(1, m_chart.width());
    const QFontMetrics fm(font);
    const double titleHeight = fm.height() + 8;
    const QSizeF chart = m_chart.size();
    QImage image(width, int(std::lround((chart.height() + titleHeight) * scale)),
                 QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(font);
    p.scale(scale, scale);
    // A pen one chart pixel wide: thicker than the screen's; twice that for the large display.
    const ChartStyle style = ChartStyle::forPrint(m_chart.largeDisplay() ? 2.0 : 1.0);
    p.fillRect(QRectF(0, 0, chart.width(), titleHeight), style.background);
    p.setPen(style.text);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRectF(8, 4, chart.width() - 16, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               title());
    p.setFont(font);
    p.translate(0, titleHeight);
    if (m_content == Content::Characteristic) {
        const ChartView &view = m_chart.view();
        const TimeRange time = view.visibleRange();
        const Characteristic curve =
            characteristic(view.store(), time.fromMs, time.toMs, view.tickLimit());
        CharacteristicPlot(chart, fm, curve).draw(p, style);
    } else {
        m_chart.layers().draw(p, chart, style);
    }
    return image;
}

bool ChartPicture::save(const QString &path, QString *error) const {
    QSaveFile file(path);
    const QImage picture = image();
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
