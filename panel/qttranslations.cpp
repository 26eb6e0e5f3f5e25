// SPDX-License-Identifier: MIT
#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

// Finds Qt's own German texts and installs them, trying the folder beside the program before Qt's
// own. Without an application object the program's folder is unknown, so only Qt's is listed.
QStringList qtTranslationFolders() {
    QStringList folders;
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    folders.removeDuplicates();
    return folders;
}

bool installQtTranslations() {
    // Lives as long as the application: Qt keeps only a pointer to it.
    static QTranslator translator;
    for (const QString &folder : qtTranslationFolders()) {
        // The first folder with a German file that loads wins; the user's locale plays no part.
        if (translator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"),
                            QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(&translator);
    }
    return false;
}
