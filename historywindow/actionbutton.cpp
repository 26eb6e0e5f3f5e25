// SPDX-License-Identifier: MIT
#include "actionbutton.h"

#include <QAction>
#include <QPushButton>

// Mirrors an action onto a new push button through one lambda, run once at the start and again on
// QAction::changed, while a click goes back through trigger().
QPushButton *actionButton(QAction *action, QWidget *parent, QChar mnemonic) {
    auto *button = new QPushButton(parent);
    const auto follow = [button, action, mnemonic] {
        QString text = action->text();
        const qsizetype at =
            mnemonic.isNull() ? -1 : text.indexOf(mnemonic, 0, Qt::CaseInsensitive);
        // With the mnemonic 'v', "Verlauf" becomes "&Verlauf"; a letter the text lacks leaves it
        // unmarked.
        if (at >= 0)
            text.insert(at, QLatin1Char('&'));
        button->setText(text);
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
    };
    follow();
    QObject::connect(action, &QAction::changed, button, follow);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}
