// SPDX-License-Identifier: MIT
#include "form1.h"
#include "panelhistory.h"
#include "twips.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel"));

    Form1 window;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().topLeft() +
                    QPoint(twipsToPixels(1590), twipsToPixels(1500)));
    window.show();
    // The desktop entry's "Verlauf" action: the history window beside the panel.
    if (app.arguments().contains(QStringLiteral("--history")))
        window.history()->openHistory();
    return app.exec();
}
