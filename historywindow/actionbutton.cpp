// SPDX-License-Identifier: MIT
#include "actionbutton.h"

#include <QAction>
#include <QPushButton>

QPushButton *actionButton(QAction *action, QWidget *parent) {
    auto *button = new QPushButton(parent);
    const auto follow = [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}
