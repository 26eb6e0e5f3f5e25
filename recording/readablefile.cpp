// SPDX-License-Identifier: MIT
#include "readablefile.h"

namespace readablefile {

// Both backends put this text into the reason of their refusal. Other has no wording of its own
// and falls through to the general sentence after the switch.
QString notAFileText(Kind kind) {
    switch (kind) {
    case Kind::Folder:
        return QStringLiteral("es ist ein Ordner, keine Datei");
    case Kind::Fifo:
        return QStringLiteral("es ist eine benannte Pipe (FIFO), keine Datei");
    case Kind::Device:
        return QStringLiteral("es ist ein Gerät, keine Datei");
    case Kind::Socket:
        return QStringLiteral("es ist ein Socket, keine Datei");
    case Kind::Other:
        break;
    }
    return QStringLiteral("es ist keine gewöhnliche Datei");
}

} // namespace readablefile
