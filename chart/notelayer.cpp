// SPDX-License-Identifier: MIT
#include "notelayer.h"

#include <QFontMetrics>
#include <QPainter>

// Draws the notes of the visible span in two passes: first the lines, then the text boxes over
// them, so that no note's line runs through a text. The first loop gathers each note's x and box
// width in `lines` and its cut text in `texts`; noteLabelPlaces answers with `places`, and one
// index ties the three lists together.
void NoteLayer::draw(QPainter &p, const ChartFrame &frame) {
    const NoteList &notes = frame.view.store().notes();
    const TimeRange time = frame.time;
    const std::size_t first = notes.lowerBound(time.fromMs);
    // The end of the span belongs to it: the bound is taken one millisecond later, so a note at
    // exactly toMs is still drawn.
    const std::size_t end = notes.lowerBound(time.toMs + 1);
    if (first >= end)
        return;
    const QRectF plot = frame.plot;
    const ChartScale scale(time, {}, plot);
    const QFontMetrics fm(p.font());
    const double longest = plot.width() / 3;
    std::vector<std::pair<double, double>> lines;
    std::vector<QString> texts;
    for (std::size_t i = first; i < end; ++i) {
        // The 8 pixels are the box's margin: a plot 600 wide allows a box of 200 and a text of
        // 192.
        const QString text = fm.elidedText(notes.all()[i].text, Qt::ElideRight, int(longest) - 8);
        lines.emplace_back(scale.x(notes.all()[i].sessionMs), fm.horizontalAdvance(text) + 8);
        texts.push_back(text);
    }
    const QColor colour = frame.style.colours.note;
    p.save();
    p.setClipRect(plot.adjusted(0, -2, 0, 2));
    // Across the lanes and the gaps between them: one moment for every series.
    p.setPen(QPen(colour, 0, Qt::DashDotLine));
    for (const auto &line : lines)
        p.drawLine(QPointF(line.first, plot.top()), QPointF(line.first, plot.bottom()));
    const std::vector<NoteLabelPlace> places =
        noteLabelPlaces(lines, plot.left(), plot.right(), kRows);
    const QRectF lane = frame.lane(0);
    const double rowHeight = fm.height() + 4;
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A negative row means there is no place for the text; the note's line is already drawn.
        if (places[i].row < 0)
            continue;
        const QRectF box(places[i].left, lane.top() + 2 + places[i].row * rowHeight,
                         lines[i].second, rowHeight - 1);
        p.fillRect(box, frame.style.background);
        p.setPen(colour);
        p.drawRect(box);
        p.drawText(box, Qt::AlignCenter, texts[i]);
    }
    p.restore();
}
