// SPDX-License-Identifier: MIT
#pragma once

// The whole panel in-process against tiny13-sim: the simulator started and reached as COM3,
// Form1 shown with its history attached as the program does, and "Open COM" pressed, its
// "Verlauf" window opened and its ticks waited for on request.
// On Windows, where the simulator has no pseudo-terminal, against the same board inside the
// serial library.

#include "attachhistory.h"
#include "form1.h"
#include "historycontroller.h"
#include "historywindow.h"
#include "referenceboard.h"
#ifdef Q_OS_WIN
#include "libraryboard.h"
using PanelBoard = LibraryBoard;
#else
#include "simprocess.h"
using PanelBoard = SimProcess;
#endif

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

class PanelOnSim {
public:
    explicit PanelOnSim(const QStringList &simArgs = reference::kSimArgs) : sim(simArgs) {
        qputenv("TARVOS_COM3", sim.device().toLocal8Bit());
        form.show();
    }

    bool ready() { return !sim.device().isEmpty() && QTest::qWaitForWindowExposed(&form); }
    QLineEdit *box(const char *name) { return form.findChild<QLineEdit *>(QLatin1String(name)); }
    QString text(const char *name) { return box(name)->text(); }
    TickTexts texts() { return {text("Text2"), text("Text3"), text("Text5")}; }
    QWidget *bar() { return form.findChild<QWidget *>(QStringLiteral("Shape2")); }
    QScrollBar *pwm() { return form.findChild<QScrollBar *>(QStringLiteral("HScroll1")); }
    void pressOpenCom() {
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Command1")),
                          Qt::LeftButton);
    }
    // Opens the "Verlauf" window as its action does; true once it is shown.
    bool showHistory() {
        history->openHistory();
        return QTest::qWaitForWindowExposed(history->window());
    }
    // The live history as the user sees it: "Open COM" pressed, then the "Verlauf" window.
    bool showLiveHistory() {
        pressOpenCom();
        return showHistory();
    }
    // Waits until the history holds `ticks` ticks.
    bool waitForTicks(std::size_t ticks, int ms = 5000) {
        return QTest::qWaitFor([&] { return history->store().size() >= ticks; }, ms);
    }
    // Waits until the readouts show `expected`.
    bool waitForTexts(const TickTexts &expected, int ms = 5000) {
        return QTest::qWaitFor([&] { return texts() == expected; }, ms);
    }

    PanelBoard sim;
    Form1 form;
    HistoryController *history = attachHistory(form);
};
