// SPDX-License-Identifier: MIT
// tiny13-panel: the front panel of a Tiny13 board, one window, Form1, on the serial library.
#include "attachhistory.h"
#include "commandline.h"
#include "form1.h"
#include "historycontroller.h"
#include "qttranslations.h"
#include "runningpanel.h"
#include "twips.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char *argv[]) {
    const CommandLine line = parseCommandLine(argc, argv);
    if (const std::optional<int> code = answerWithoutWindow(line))
        return *code;
#ifdef Q_OS_WIN
    // Held until the process ends: the setup and its uninstaller (RefuseWhileRunning in
    // windows/tiny13-panel.nsi) and the MSI (windows/msicheck_win.cpp) look for it and refuse
    // to replace or remove a running panel.
    CreateMutexW(nullptr, FALSE, L"Tiny13PanelRunning");
#endif
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel"));
    installQtTranslations();
    const bool historyAsked = line.history;
    // The desktop entry's "Verlauf" while a panel runs here: that panel shows its history.
    RunningPanel running;
    switch (running.claim(QGuiApplication::platformName(), historyAsked)) {
    case RunningPanel::Claim::Asked:
        return 0;
    case RunningPanel::Claim::Busy:
        std::fputs(running.busyText(), stderr);
        return 1;
    case RunningPanel::Claim::Listening:
    case RunningPanel::Claim::Alone:
        break;
    }

    Form1 window;
    HistoryController *history = attachHistory(window);
    QObject::connect(&running, &RunningPanel::historyRequested, history,
                     &HistoryController::openHistory);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().topLeft() +
                    QPoint(twipsToPixels(1590), twipsToPixels(1500)));
    window.show();
    // The desktop entry's "Verlauf" action: the history window beside the panel.
    if (historyAsked)
        history->openHistory();
    return app.exec();
}
