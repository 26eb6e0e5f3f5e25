// SPDX-License-Identifier: MIT
#include "chartpicture.h"

#include "characteristicplot.h"
#include "cursorreadout.h"
#include "historychartwidget.h"
#include "timespan.h"
#include "timetexts.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The cursors' table and the time constant under the chart, as the window shows them.
struct Footer {
    // The first row is the heading, so fewer than two rows hold no readings and count as no table.
    QList<QStringList> rows;
    QString timeConstant;
    bool empty() const { return rows.size() < 2 && timeConstant.isEmpty(); }
    int lines() const {
        return (rows.size() < 2 ? 0 : int(rows.size())) + (timeConstant.isEmpty() ? 0 : 1);
    }
};

// Gathers the text before the image is made, because the image's height depends on the number of
// lines. The time constant is added whether or not cursors are set.
Footer footerOf(const HistoryChartWidget &chart) {
    Footer f;
    const CursorReadout readout =
        cursorReadout(chart.view().store(), chart.cursors(), chart.view().shownSeries());
    if (!readout.empty())
        f.rows = readout.rows;
    if (chart.timeConstant())
        f.timeConstant = QStringLiteral("Zeitkonstante: ") + chart.timeConstant()->details();
    return f;
}

// Works in two passes, first the column widths, then the text, so that cells line up down the
// table. The time constant follows on the line below the last row.
void drawFooter(QPainter &p, const Footer &f, QRectF area, const QFontMetrics &fm) {
    std::vector<double> widths;
    for (const QStringList &row : f.rows)
        for (qsizetype c = 0; c < row.size(); ++c) {
            // Rows may differ in length; the list grows to the longest one.
            if (widths.size() <= std::size_t(c))
                widths.push_back(0);
            // The 16 added keeps neighbouring columns apart.
            widths[std::size_t(c)] =
                std::max(widths[std::size_t(c)], double(fm.horizontalAdvance(row[c])) + 16);
        }
    double y = area.top();
    const QFont font = p.font();
    QFont bold = font;
    bold.setBold(true);
    for (qsizetype r = 0; r < f.rows.size(); ++r) {
        double x = area.left();
        for (qsizetype c = 0; c < f.rows[r].size(); ++c) {
            // The heading row and the first column are bold.
            p.setFont(r == 0 || c == 0 ? bold : font);
            p.drawText(QRectF(x, y, widths[std::size_t(c)], fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, f.rows[r][c]);
            x += widths[std::size_t(c)];
        }
        y += fm.height();
    }
    // Back to the plain font, as the last cell may have left the bold one set.
    p.setFont(font);
    if (!f.timeConstant.isEmpty())
        p.drawText(QRectF(area.left(), y, area.width(), fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, f.timeConstant);
}

} // namespace

QString ChartPicture::title() const {
    const QString what = m_content == Content::Characteristic ? QStringLiteral("Kennlinie")
                                                              : QStringLiteral("Verlauf");
    const ChartView &view = m_chart.view();
    const TimeRange time = view.visibleRange();
    const HistoryStore &store = view.store();
    // Ticks that came in after a pause are not in the picture, so they must not stretch the span
    // in the title either.
    const std::size_t count = std::min(view.tickLimit(), store.size());
    const std::size_t first = std::min(store.lowerBound(time.fromMs), count);
    // One past the visible end, so that a tick exactly at toMs still counts.
    const std::size_t end = std::min(store.lowerBound(time.toMs + 1), count);
    // Also keeps end - 1 below from running under zero.
    if (first >= end)
        return QStringLiteral("Tiny13 – %1 (keine Messwerte im gezeigten Zeitraum)").arg(what);
    // On the axis' clock, so the title and the times beneath agree.
    const std::int64_t clockOffset = view.clockOffsetMs();
    return QStringLiteral("Tiny13 – %1 %2")
        .arg(what, timeSpanText(store.ticks()[first].sessionMs + clockOffset,
                                store.ticks()[end - 1].sessionMs + clockOffset));
}

QImage ChartPicture::image(int width) const {
    const QFont font = m_chart.font();
    // The picture is laid out in the widget's own units and enlarged as a whole: a chart 800 wide
    // gives a scale of 2 for a width of 1600. The 1 avoids dividing by a zero width.
    const double scale = double(width) / std::max(1, m_chart.width());
    const QFontMetrics fm(font);
    const double titleHeight = fm.height() + 8;
    const QSizeF chart = m_chart.size();
    // Under the chart, where cursors are set or a time constant measured: what they read.
    const Footer footer = m_content == Content::Chart ? footerOf(m_chart) : Footer{};
    // Three table rows and a time constant at a font height of 16 make 4 * 16 + 12 = 76 units. The
    // 12 is the margin taken off again where the footer is drawn, 4 above and 8 below.
    const double footerHeight = footer.empty() ? 0 : footer.lines() * fm.height() + 12;
    // The height is summed in chart units and scaled once: 400 of chart and 24 of title with no
    // footer make 848 pixels at scale 2. The image starts uninitialised, so title, chart and
    // footer must each fill their own background.
    QImage image(width, int(std::lround((chart.height() + titleHeight + footerHeight) * scale)),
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
    // The chart is painted from the painter's origin, so the origin moves below the title first.
    // The footer's place further down counts from here too.
    p.translate(0, titleHeight);
    if (m_content == Content::Characteristic) {
        const ChartView &view = m_chart.view();
        const TimeRange time = view.visibleRange();
        // Bounded by the tick limit like the chart, so a paused view gives the curve of the ticks
        // it shows.
        const Characteristic curve =
            characteristic(view.store(), time.fromMs, time.toMs, view.tickLimit());
        CharacteristicPlot(chart, fm, curve).draw(p, style);
    } else {
        m_chart.layers().draw(p, chart, style);
    }
    if (!footer.empty()) {
        const QRectF area(0, chart.height(), chart.width(), footerHeight);
        p.fillRect(area, style.background);
        p.setPen(style.text);
        drawFooter(p, footer, area.adjusted(8, 4, -8, -8), fm);
    }
    return image;
}
