// SPDX-License-Identifier: MIT
#pragma once

// A push button that stands for an action: its text, tip and whether it is enabled follow the
// action's, and a click triggers it, so the button, the shortcut and a menu entry are one.

class QAction;
class QPushButton;
class QWidget;

QPushButton *actionButton(QAction *action, QWidget *parent);
