// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// Qt's own texts (a text box's right-click menu, the standard dialogs) in German, the window's
// language, whatever the system's: qtbase_de.qm from the program's "translations" folder
// (Windows, where it ships beside the program) or Qt's translations folder (Debian's
// qt6-translations-l10n). Returns whether it was found; without it those texts stay English.
bool installQtTranslations();

// The folders looked in, in order.
QStringList qtTranslationFolders();
