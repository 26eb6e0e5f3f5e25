// SPDX-License-Identifier: MIT
#include "portfailure.h"

#include "module1.h"
#include "portopening.h"
#include "shown.h"

#include <QRegularExpression>

namespace {

// Turns a failed port opening into German advice. explainPortFailure hands the typed text and the
// library's failure kind to plainReason, which sends an unusable number to numberOnly and
// otherwise picks its sentence by the kind's first word. The technical line is fetched separately
// and passed on unchanged.
constexpr qsizetype kShownLength = 24;

// What was typed, as it may stand in a sentence: one line, no control characters, short.
QString shown(const QString &typed) {
    QString text = typed.simplified();
    // Works on UTF-16 units: both halves of a surrogate pair count as unprintable and are
    // replaced, so the cut below cannot split a pair.
    for (QChar &c : text)
        if (!c.isPrint())
            c = QChar::ReplacementCharacter;
    // The ellipsis comes on top of the limit: 30 units become 24 plus one.
    if (text.size() > kShownLength)
        text = text.left(kShownLength) + QChar(0x2026);
    return text;
}

QString numberOnly(const QString &portText) {
    // As Windows' Device Manager shows a port: "COM3". The box adds the COM itself.
    static const QRegularExpression withCom(QStringLiteral("^\\s*COM\\s*([1-9][0-9]{0,2})\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Runs before the general message so that "com 12" gets the advice to type 12; "COM0" does not
    // match and falls through to the last sentence.
    if (const QRegularExpressionMatch m = withCom.match(portText); m.hasMatch())
        return QStringLiteral("Bitte nur die Nummer eingeben, z. B. %1 statt COM%1.")
            .arg(m.captured(1));
    if (portText.trimmed().isEmpty())
        return QStringLiteral("Es ist keine Schnittstellennummer eingetragen. Bitte die Nummer "
                              "eingeben, z. B. 3.");
    return QStringLiteral("»%1« ist keine Schnittstellennummer von 1 bis 255. Bitte nur die "
                          "Nummer eingeben, z. B. 3.")
        .arg(shown(portText));
}

} // namespace

QString plainReason(const QString &portText, const QString &kind) {
    // "busy minicom" splits into "busy" and "minicom". Without a blank the index is -1, for which
    // left() returns the whole string, so the kind is all word and the detail stays empty.
    const qsizetype blank = kind.indexOf(QLatin1Char(' '));
    const QString word = kind.left(blank);
    const QString detail = blank < 0 ? QString() : kind.mid(blank + 1);
    const QString port = QStringLiteral("COM") + shown(portText);

    // Comes before the library check, so a text that cannot be passed on whole is blamed on the
    // typing whatever the kind says.
    if (!narrowsWhole(portText) || word == QLatin1String("number") ||
        word == QLatin1String("setting"))
        return numberOnly(portText);
    if (word == QLatin1String(Module1::kNoLibrary))
#ifdef Q_OS_WIN
        return QStringLiteral("Die Bibliothek tarvos.dll fehlt im Ordner des Programms. "
                              "Installieren oder entpacken Sie das Programm neu.");
#else
        return QStringLiteral("Die Bibliothek libtarvos.so für die serielle Schnittstelle fehlt. "
                              "Installieren Sie das Programm neu.");
#endif
    if (word == QLatin1String("absent"))
        return QStringLiteral("An %1 ist kein Gerät angeschlossen. Stecken Sie den USB-Adapter "
                              "ein oder wählen Sie eine andere Nummer.")
            .arg(port);
    // The two-argument arg() fills both places in one pass, so a "%2" typed into the port box is
    // not taken for a placeholder.
    if (word == QLatin1String("busy"))
        return detail.isEmpty()
                   ? QStringLiteral("%1 wird von einem anderen Programm benutzt. Schließen Sie "
                                    "das Programm.")
                         .arg(port)
                   : QStringLiteral("%1 wird von »%2« benutzt. Schließen Sie das Programm.")
                         .arg(port, shown(detail));
    if (word == QLatin1String("denied"))
        return detail.isEmpty()
                   ? QStringLiteral("Sie dürfen %1 nicht öffnen. Wer den Rechner betreut, kann "
                                    "Ihnen das Recht dazu geben.")
                         .arg(port)
                   : QStringLiteral("Sie dürfen %1 nicht öffnen. Nehmen Sie Ihr Benutzerkonto in "
                                    "die Gruppe »%2« auf und melden Sie sich neu an.")
                         .arg(port, shown(detail));
    if (word == QLatin1String("notserial"))
        return QStringLiteral("%1 ist keine serielle Schnittstelle. Wählen Sie eine andere "
                              "Nummer.")
            .arg(port);
    // Splitting at the last colon turns "a:b:12" into file "a:b" and line "12".
    if (word == QLatin1String("mapline")) {
        // "FILE:LINE"; the file may hold colons of its own.
        const qsizetype colon = detail.lastIndexOf(QLatin1Char(':'));
        return QStringLiteral("Die Zeile %1 für %2 in der Portliste %3 ist fehlerhaft und "
                              "wurde übersprungen. Berichtigen Sie diese Zeile.")
            .arg(safetext::shown(detail.mid(colon + 1), safetext::kShownField), port,
                 safetext::shown(detail.left(colon), safetext::kShownPath));
    }
    if (word == QLatin1String("sim"))
        return QStringLiteral("Die simulierte Platine an %1 kann nicht starten. Berichtigen oder "
                              "entfernen Sie die Einstellung TARVOS_SIM.")
            .arg(port);
    // Reached with an empty kind or a word not listed above.
    return QStringLiteral("%1 lässt sich nicht öffnen.").arg(port);
}

// Call it before another OPENCOM, with the text of the failed attempt: the library's answers
// concern its last opening.
PortFailure explainPortFailure(const QString &portText) {
    return {plainReason(portText, Module1::openFailureKind()), whyNotOpened(portText)};
}
