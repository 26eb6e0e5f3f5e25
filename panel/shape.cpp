// SPDX-License-Identifier: MIT
#include "shape.h"

#include <QPainter>

// Paints an optional fill, then an optional outline over it, and lets mouse events through to
// whatever lies beneath.
Shape::Shape(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Shape::paintEvent(QPaintEvent *) {
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    if (m_fill)
        p.fillRect(rect(), *m_fill);
    if (m_outline) {
        p.setPen(QPen(*m_outline, 0));
        p.setBrush(Qt::NoBrush);
        // drawRect with a one-pixel pen reaches one pixel beyond the given width and height.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
