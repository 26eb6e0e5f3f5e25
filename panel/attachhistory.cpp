// SPDX-License-Identifier: MIT
#include "attachhistory.h"

#include "form1.h"
#include "historycontroller.h"

// Feeds the panel's ticks and chosen port into a new history, which as the panel's child is
// deleted with it.
HistoryController *attachHistory(Form1 &panel) {
    auto *history = new HistoryController(&panel);
    QObject::connect(&panel, &Form1::measured, history, &HistoryController::record);
    QObject::connect(&panel, &Form1::portOpened, history, &HistoryController::setPort);
    return history;
}
