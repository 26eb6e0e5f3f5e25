// SPDX-License-Identifier: MIT
#include "scrollbar.h"

#include <QPainter>

ScrollBar::ScrollBar(QWidget *parent) : QScrollBar(Qt::Horizontal, parent) {
    m_reported = value();
    // A scroll bar inverts its keys by default; here Right and Up raise the setting.
    setInvertedControls(false);
    // Keys would leave the value behind the thumb with tracking off, so filter drags here.
    connect(this, &QAbstractSlider::valueChanged, this, [this](int v) {
        if (!isSliderDown())
            report(v);
    });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] { report(value()); });
}

void ScrollBar::paintEvent(QPaintEvent *event) {
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // Our own dotted frame in the highlight colour: Fusion draws its focus rectangle only after
    // a keyboard focus change, and some styles never.
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void ScrollBar::report(int value) {
    if (value == m_reported)
        return;
    m_reported = value;
    emit changed(value);
}
