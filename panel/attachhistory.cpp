// SPDX-License-Identifier: MIT
#include "attachhistory.h"

#include "form1.h"
#include "panelhistory.h"

PanelHistory *attachHistory(Form1 &panel) {
    auto *history = new PanelHistory(&panel);
    QObject::connect(&panel, &Form1::measured, history, &PanelHistory::record);
    return history;
}
