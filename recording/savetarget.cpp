// SPDX-License-Identifier: MIT
#include "savetarget.h"

// Supplies what SaveTarget needs on either system: the German words that refuse a name that is no
// regular file, and the one place where a failing step leaves its reason.
QString SaveTarget::refusal(Kind kind) {
    switch (kind) {
    case Kind::Fifo:
        return QStringLiteral("Das ist keine Datei, sondern eine benannte Pipe (FIFO); "
                              "gespeichert wird nur in eine Datei. Bitte einen anderen Namen "
                              "wählen.");
    case Kind::Device:
        return QStringLiteral("Das ist keine Datei, sondern ein Gerät; gespeichert wird nur in "
                              "eine Datei. Bitte einen anderen Namen wählen.");
    case Kind::Folder:
        return QStringLiteral("Das ist ein Ordner, keine Datei. Bitte einen anderen Namen "
                              "wählen.");
    case Kind::Other:
        break;
    }
    return QStringLiteral("Das ist keine gewöhnliche Datei; gespeichert wird nur in eine Datei. "
                          "Bitte einen anderen Namen wählen.");
}

// The first reason is kept, so a later failure that only follows from it cannot hide it; the false
// lets a step end with "return fail(...)".
bool SaveTarget::fail(const QString &reason) {
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}
