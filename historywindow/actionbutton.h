// SPDX-License-Identifier: MIT
#pragma once

// A push button that stands for an action: its text, tip and whether it is enabled follow the
// action's, and a click triggers it, so the button, the shortcut and a menu entry are one.

#include <QChar>

class QAction;
class QPushButton;
class QWidget;

// `mnemonic`: the letter of the button's Alt shortcut, marked in each of the action's texts
// (the action's own, in a menu elsewhere, keeps none).
QPushButton *actionButton(QAction *action, QWidget *parent, QChar mnemonic = {});
