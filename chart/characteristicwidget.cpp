// SPDX-License-Identifier: MIT
#include "characteristicwidget.h"

#include "characteristicplot.h"
#include "historychartwidget.h"

#include <QPainter>

// Draws the characteristic curve of the span the chart shows and keeps no data of its own. A
// change of the chart's view only asks for a repaint.
CharacteristicWidget::CharacteristicWidget(HistoryChartWidget *chart, QWidget *parent)
    : QWidget(parent), m_chart(chart) {
    setObjectName(QStringLiteral("characteristic"));
    setAccessibleName(QStringLiteral("Kennlinie"));
    setMinimumSize(360, 240);
    // Qt then leaves the background unfilled, so the drawing must cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(chart, &HistoryChartWidget::viewChanged, this, qOverload<>(&QWidget::update));
}

void CharacteristicWidget::paintEvent(QPaintEvent *) {
    const ChartView &view = m_chart->view();
    const TimeRange time = view.visibleRange();
    // Kept in a named local because the plot holds only a reference to it.
    const Characteristic curve =
        characteristic(view.store(), time.fromMs, time.toMs, view.tickLimit());
    QPainter p(this);
    p.setFont(m_chart->font());
    CharacteristicPlot(size(), QFontMetrics(m_chart->font()), curve)
        .draw(p, ChartStyle(palette(), m_chart->lineWidth()));
}
