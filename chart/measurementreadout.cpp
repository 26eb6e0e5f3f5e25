// SPDX-License-Identifier: MIT
#include "measurementreadout.h"

#include "cursorreadout.h"
#include "historychartwidget.h"

// Turns the chart's cursor readings and its last time constant into a rich-text table and a plain
// text of the same content. The chart's measurementChanged signal rebuilds both; the view's
// changed signal does so only when the shown series differ from m_shown, which refresh() records.
// Whether the plain text is empty decides whether the label is visible.
MeasurementReadout::MeasurementReadout(HistoryChartWidget *chart, QWidget *parent)
    : QLabel(parent), m_chart(chart) {
    setObjectName(QStringLiteral("measurementReadout"));
    setAccessibleName(QStringLiteral("Messwerte der Cursor"));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::TabFocus);
    connect(chart, &HistoryChartWidget::measurementChanged, this, &MeasurementReadout::refresh);
    // A series shown or hidden gets its column or loses it.
    connect(&chart->view(), &ChartView::changed, this, [this] {
        if (m_chart->view().shownSeries() != m_shown)
            refresh();
    });
    // Neither signal has come yet, so the first text and the visibility are set here.
    refresh();
}

void MeasurementReadout::refresh() {
    m_shown = m_chart->view().shownSeries();
    const CursorReadout readout =
        cursorReadout(m_chart->view().store(), m_chart->cursors(), m_shown);
    const auto &measured = m_chart->timeConstant();
    QStringList plain;
    QString rows;
    if (!readout.empty()) {
        plain << readout.plainText();
        for (qsizetype r = 0; r < readout.rows.size(); ++r) {
            rows += QStringLiteral("<tr>");
            for (qsizetype c = 0; c < readout.rows[r].size(); ++c) {
                const QString tag = r == 0 || c == 0 ? QStringLiteral("th") : QStringLiteral("td");
                // The arg() with two strings replaces both places in one pass, so a % sign in a
                // cell's text is left alone.
                rows += QStringLiteral("<%1 align=\"left\" style=\"padding-right: 12px\">%2</%1>")
                            .arg(tag, readout.rows[r][c].toHtmlEscaped());
            }
            rows += QStringLiteral("</tr>");
        }
    }
    if (measured) {
        const QString line = QStringLiteral("Zeitkonstante: ") + measured->details();
        plain << line;
        // With no cursor rows, value(0) gives an empty row and the span is held at 1. The text
        // goes in last, so no later arg() can replace anything in it.
        rows += QStringLiteral("<tr><td colspan=\"%1\">%2</td></tr>")
                    .arg(std::max<qsizetype>(1, readout.rows.value(0).size()))
                    .arg(line.toHtmlEscaped());
    }
    m_plain = plain.join(QLatin1Char('\n'));
    setText(QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">%1</table>").arg(rows));
    setAccessibleDescription(m_plain);
    // Room for the whole table and the time constant from the first cursor on, so the chart
    // above changes its height only when the readout comes and goes.
    setMinimumHeight(5 * (fontMetrics().lineSpacing() + 2) + 4);
    setVisible(!m_plain.isEmpty());
}
