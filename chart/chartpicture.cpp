// SPDX-License-Identifier: MIT
#include "chartpicture.h"

#include "historychartwidget.h"

#include <QDateTime>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

QString ChartPicture::title() const {
    const ChartView &view = m_chart.view();
    const TimeRange time = view.visibleRange();
    const std::int64_t clockOffset = view.clockOffsetMs();
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(time.fromMs + clockOffset);
    const QDateTime to = QDateTime::fromMSecsSinceEpoch(time.toMs + clockOffset);
    const QString date = QStringLiteral("dd.MM.yyyy");
    const QString clock = QStringLiteral("HH:mm:ss");
    const QString span =
        from.date() == to.date()
            ? QStringLiteral("%1, %2 bis %3")
                  .arg(from.toString(date), from.toString(clock), to.toString(clock))
            : QStringLiteral("%1 %2 bis %3 %4")
                  .arg(from.toString(date), from.toString(clock), to.toString(date),
                       to.toString(clock));
    return QStringLiteral("Tiny13 – Verlauf %1").arg(span);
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
    // A pen one chart pixel wide: thicker than the screen's.
    const ChartStyle style(m_chart.palette(), 1.0);
    p.fillRect(QRectF(0, 0, chart.width(), titleHeight), style.background);
    p.setPen(style.text);
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRectF(8, 4, chart.width() - 16, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               title());
    p.setFont(font);
    p.translate(0, titleHeight);
    m_chart.layers().draw(p, chart, style);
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
