// SPDX-License-Identifier: MIT
#pragma once

#include <QScrollBar>

// A horizontal scroll bar that reports each change of its value once: an arrow or track click,
// a key, the wheel, or the release of a dragged thumb (not every step of the drag).
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(QWidget *parent = nullptr);

signals:
    void changed(int value);

protected:
    // Draws a focus frame: the styles draw none on a scroll bar, so a keyboard user could not
    // see which one the arrow keys move.
    void paintEvent(QPaintEvent *event) override;

private:
    void report(int value);

    int m_reported = 0;
};
