// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A rectangle, outlined or filled; a one-pixel-wide filled one serves as a straight line.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget *parent = nullptr);

    void setOutline(std::optional<QColor> color) {
        m_outline = color;
        update();
    }
    void setFill(std::optional<QColor> color) {
        m_fill = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_outline;
    std::optional<QColor> m_fill;
};
