// SPDX-License-Identifier: MIT
#include "recordingtarget.h"

namespace recordingtarget {

// Puts a kind of failure and the system's own text into one German sentence, for opening and for
// writing. Both functions work alike: a listed kind returns its own sentence, while Other leaves
// the switch for the general one at the end.
QString openFailureText(OpenFailure failure, const QString &systemText) {
    switch (failure) {
    case OpenFailure::Permission:
        return QStringLiteral("Keine Berechtigung, die Datei anzulegen (%1).").arg(systemText);
    case OpenFailure::ReadOnly:
        return QStringLiteral("Der Datenträger ist schreibgeschützt (%1).").arg(systemText);
    case OpenFailure::Full:
        return QStringLiteral("Der Datenträger ist voll (%1).").arg(systemText);
    // The one kind whose sentence has no place for `systemText`; callers pass an empty string with
    // it.
    case OpenFailure::Busy:
        return QStringLiteral("Die Datei wird schon von einer anderen Aufzeichnung beschrieben "
                              "(etwa der eines zweiten Panels); bitte einen anderen Namen "
                              "wählen.");
    case OpenFailure::Emptying:
        return QStringLiteral("Die Datei lässt sich nicht leeren (%1).").arg(systemText);
    case OpenFailure::Other:
        break;
    }
    return QStringLiteral("Die Datei lässt sich nicht anlegen (%1).").arg(systemText);
}

QString writeFailureText(WriteFailure failure, const QString &systemText) {
    switch (failure) {
    // Borrowed from the open's words, so a full disk reads the same whether it stops the start of
    // a recording or a later row.
    case WriteFailure::Full:
        return openFailureText(OpenFailure::Full, systemText);
    case WriteFailure::Permission:
        return QStringLiteral("Keine Berechtigung, die Datei zu schreiben (%1).").arg(systemText);
    case WriteFailure::Sync:
        return QStringLiteral("Die Datei lässt sich nicht auf den Datenträger schreiben (%1).")
            .arg(systemText);
    case WriteFailure::Other:
        break;
    }
    return QStringLiteral("Die Datei lässt sich nicht schreiben (%1).").arg(systemText);
}

} // namespace recordingtarget
