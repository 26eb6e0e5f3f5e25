// SPDX-License-Identifier: MIT
// tiny13-panel: the front panel of a Tiny13 board, one window, Form1, on the serial library.
#include "attachhistory.h"
#include "commandline.h"
#include "form1.h"
#include "historycontroller.h"
#include "qttranslations.h"
#include "twips.h"

#include <QApplication>
#include <QScreen>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char *argv[]) {
    const CommandLine line = parseCommandLine(argc, argv);
    if (const std::optional<int> code = answerWithoutWindow(line))
        return *code;
#ifdef Q_OS_WIN
    // Held until the process ends: the installer and the uninstaller (RefuseWhileRunning in
    // windows/tiny13-panel.nsi) look for it and refuse to replace or remove a running panel.
    CreateMutexW(nullptr, FALSE, L"Tiny13PanelRunning");
#endif
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel"));
    installQtTranslations();

    Form1 window;
    HistoryController *history = attachHistory(window);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().topLeft() +
                    QPoint(twipsToPixels(1590), twipsToPixels(1500)));
    window.show();
    // The desktop entry's "Verlauf" action: the history window beside the panel.
    if (line.history)
        history->openHistory();
    return app.exec();
}
