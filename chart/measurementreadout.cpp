// SPDX-License-Identifier: MIT
#include "measurementreadout.h"

#include "cursorreadout.h"
#include "historychartwidget.h"

MeasurementReadout::MeasurementReadout(HistoryChartWidget *chart, QWidget *parent)
    : QLabel(parent), m_chart(chart) {
    setObjectName(QStringLiteral("measurementReadout"));
    setAccessibleName(QStringLiteral("Messwerte der Cursor"));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::TabFocus);
    connect(chart, &HistoryChartWidget::measurementChanged, this, &MeasurementReadout::refresh);
    refresh();
}

void MeasurementReadout::refresh() {
    const CursorReadout readout = cursorReadout(m_chart->view().store(), m_chart->cursors());
    const auto &measured = m_chart->timeConstant();
    QStringList plain;
    QString html;
    if (!readout.empty()) {
        plain << readout.plainText();
        html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
        for (qsizetype r = 0; r < readout.rows.size(); ++r) {
            html += QStringLiteral("<tr>");
            for (qsizetype c = 0; c < readout.rows[r].size(); ++c) {
                const QString tag = r == 0 || c == 0 ? QStringLiteral("th") : QStringLiteral("td");
                html += QStringLiteral("<%1 align=\"left\" style=\"padding-right: 12px\">%2</%1>")
                            .arg(tag, readout.rows[r][c].toHtmlEscaped());
            }
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
    }
    if (measured) {
        const QString line = QStringLiteral("Zeitkonstante: ") + measured->details();
        plain << line;
        html += QStringLiteral("<p>%1</p>").arg(line.toHtmlEscaped());
    }
    m_plain = plain.join(QLatin1Char('\n'));
    setText(html);
    setAccessibleDescription(m_plain);
    setVisible(!m_plain.isEmpty());
}
