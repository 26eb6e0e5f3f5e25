// SPDX-License-Identifier: MIT
#include "scrollbar.h"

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

void ScrollBar::report(int value) {
    if (value == m_reported)
        return;
    m_reported = value;
    emit changed(value);
}
