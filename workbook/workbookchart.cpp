// SPDX-License-Identifier: MIT
#include "workbookchart.h"

#include <QLocale>

namespace {

// The axes' ids: the x and y of the first plot, the x and y of the second.
constexpr int kX = 50010001, kY = 50010002, kX2 = 50010003, kY2 = 50010004;

// Titles and cell references go into XML text, where a bare "&" or "<" would make the part
// unreadable.
QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

// rot counts in 60,000ths of a degree: -5400000 is -90 degrees, so a vertical axis title reads
// upwards. Both arguments go in with one arg call, so a "%1" inside the text is left alone.
QString richText(const QString &text, bool vertical = false) {
    return QStringLiteral("<c:tx><c:rich><a:bodyPr%1/><a:lstStyle/><a:p><a:pPr><a:defRPr/>"
                          "</a:pPr><a:r><a:rPr lang=\"de-DE\"/><a:t>%2</a:t></a:r></a:p>"
                          "</c:rich></c:tx>")
        .arg(vertical ? QStringLiteral(" rot=\"-5400000\" vert=\"horz\"") : QString(),
             escaped(text));
}

// The C locale gives a decimal point whatever the user's language; 255.0 comes out as "255".
QString number(double value) {
    return QLocale::c().toString(value, 'g', 15);
}

// The index fills both idx and order. The width of 12700 is in EMU, which is one point. The
// strings go in together, so that a percent sign in a sheet's name is not taken for a placeholder.
QString series(const ChartSeries &s, int index) {
    const QString line =
        s.dashed ? QStringLiteral("<c:spPr><a:ln w=\"12700\"><a:prstDash val=\"dash\"/></a:ln>"
                                  "</c:spPr>")
                 : QStringLiteral("<c:spPr><a:ln w=\"12700\"/></c:spPr>");
    return QStringLiteral("<c:ser><c:idx val=\"%1\"/><c:order val=\"%1\"/><c:tx><c:strRef><c:f>%2"
                          "</c:f></c:strRef></c:tx>%3<c:marker><c:symbol val=\"none\"/>"
                          "</c:marker><c:xVal><c:numRef><c:f>%4</c:f></c:numRef></c:xVal>"
                          "<c:yVal><c:numRef><c:f>%5</c:f></c:numRef></c:yVal>"
                          "<c:smooth val=\"0\"/></c:ser>")
        .arg(index)
        .arg(escaped(s.name), line, escaped(s.xCells), escaped(s.yCells));
}

QString plot(const ChartSpec &spec, bool second, int xId, int yId) {
    QString text = QStringLiteral("<c:scatterChart><c:scatterStyle val=\"lineMarker\"/>"
                                  "<c:varyColors val=\"0\"/>");
    // The index is the place in the whole list, not within this plot: with two series on the left
    // and one on the right, the right one gets 2. Counting anew in each plot would give two series
    // of the chart the same idx.
    for (std::size_t i = 0; i < spec.series.size(); ++i)
        if (spec.series[i].secondAxis == second)
            text += series(spec.series[i], int(i));
    // The arg calls bind to this literal alone and do not touch the series' text before it.
    return text + QStringLiteral("<c:axId val=\"%1\"/><c:axId val=\"%2\"/></c:scatterChart>")
                      .arg(xId)
                      .arg(yId);
}

// One value axis. `deleted`: the second plot's x axis, which shares the first's place unseen.
QString axis(int id, int crossing, const ChartAxis &a, const char *position, bool vertical,
             bool grid, bool atMax, bool deleted) {
    QString scaling = QStringLiteral("<c:orientation val=\"minMax\"/>");
    // The schema fixes the order of these elements: orientation, max, min. A limit that is not set
    // is left out, and the spreadsheet chooses it.
    if (a.max)
        scaling += QStringLiteral("<c:max val=\"%1\"/>").arg(number(*a.max));
    if (a.min)
        scaling += QStringLiteral("<c:min val=\"%1\"/>").arg(number(*a.min));
    QString text = QStringLiteral("<c:valAx><c:axId val=\"%1\"/><c:scaling>%2</c:scaling>"
                                  "<c:delete val=\"%3\"/><c:axPos val=\"%4\"/>")
                       .arg(id)
                       .arg(scaling)
                       .arg(deleted ? 1 : 0)
                       .arg(QLatin1String(position));
    if (grid)
        text += QStringLiteral("<c:majorGridlines/>");
    if (!a.title.isEmpty())
        text += QStringLiteral("<c:title>%1<c:overlay val=\"0\"/></c:title>")
                    .arg(richText(a.title, vertical));
    // crosses says where this axis meets the one named in crossAx: "max" puts it at that axis's
    // far end, "autoZero" at its zero.
    return text + QStringLiteral("<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/>"
                                 "<c:majorTickMark val=\"out\"/><c:minorTickMark val=\"none\"/>"
                                 "<c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"%1\"/>"
                                 "<c:crosses val=\"%2\"/><c:crossBetween val=\"midCat\"/>"
                                 "</c:valAx>")
                      .arg(crossing)
                      .arg(atMax ? QStringLiteral("max") : QStringLiteral("autoZero"));
}

} // namespace

// Builds the whole chart part: first the plots, then the axes they name by id, as the schema
// orders them. A plot's two ids must both turn up among the axes.
QByteArray chartXml(const ChartSpec &spec) {
    bool anySecond = false;
    for (const ChartSeries &s : spec.series)
        anySecond = anySecond || s.secondAxis;
    QString plotArea = QStringLiteral("<c:plotArea><c:layout/>") + plot(spec, false, kX, kY);
    // The second plot and its two axes come and go together, so a chart without series on the
    // right has neither.
    if (anySecond)
        plotArea += plot(spec, true, kX2, kY2);
    plotArea += axis(kX, kY, spec.x, "b", false, false, false, false) +
                axis(kY, kX, spec.y, "l", true, true, false, false);
    // The right axis crosses its x axis at the maximum, which puts it at the right edge. The
    // hidden x axis takes the same spec.x, so limits set there hold for both plots.
    if (anySecond)
        plotArea += axis(kY2, kX2, spec.y2, "r", true, false, true, false) +
                    axis(kX2, kY2, spec.x, "b", false, false, false, true);
    plotArea += QStringLiteral("</c:plotArea>");
    const QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<c:chartSpace "
                       "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
                       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                       "relationships\"><c:lang val=\"de-DE\"/><c:chart><c:title>%1<c:overlay "
                       "val=\"0\"/></c:title><c:autoTitleDeleted val=\"0\"/>%2<c:legend>"
                       "<c:legendPos val=\"b\"/><c:overlay val=\"0\"/></c:legend>"
                       "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart>"
                       "</c:chartSpace>")
            .arg(richText(spec.title), plotArea);
    // UTF-8, as the XML declaration above says.
    return text.toUtf8();
}
