// SPDX-License-Identifier: MIT
#include "form1.h"
#include "qttranslations.h"
#include "twips.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tiny13 Panel"));
    installQtTranslations();

    Form1 window;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().topLeft() +
                    QPoint(twipsToPixels(1590), twipsToPixels(1500)));
    window.show();
    return app.exec();
}
