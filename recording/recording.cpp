// SPDX-License-Identifier: MIT
#include "recording.h"

#include "historycsv.h"

#include <QFileInfo>

namespace {

// Reads the error the QFile holds at the moment, so call it before anything else is done to the
// file.
QString reasonOf(const QFile &file) {
    using recordingtarget::WriteFailure;
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return writeFailureText(WriteFailure::Full, file.errorString());
    case QFileDevice::PermissionsError:
        return writeFailureText(WriteFailure::Permission, file.errorString());
    default:
        break;
    }
    return writeFailureText(WriteFailure::Other, file.errorString());
}

} // namespace

// Ends a recording still open, resets the state, opens the file and notes its identity and place,
// which append() compares before each row. True only once the CSV head is written and synced;
// otherwise m_error holds the reason.
bool Recording::start(const QString &path, std::int64_t originMs) {
    stop();
    m_error.clear();
    m_path = path;
    m_size = 0;
    m_rows.emplace(originMs);
    if (!recordingtarget::openExclusive(m_file, path, &m_error))
        return false;
    m_knowsIdentity = recordingtarget::identityOf(m_file, &m_identity);
    // Symbolic links are resolved now, so a recording started through a link is watched at its
    // target. The result is empty when the path can't be resolved; the given path then serves.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    m_watched = resolved.isEmpty() ? path : resolved;
    return write(historycsv::fileStart());
}

// Each tick is checked, written and synced by itself, so a failure shows at the row it concerns.
bool Recording::append(const HistoryTick &tick) {
    if (!active())
        return false;
    if (!nameStillLeadsHere())
        return false;
    QByteArray row;
    m_rows->append(tick, row);
    return write(row);
}

std::optional<recordingtarget::Identity> Recording::identity() const {
    return active() && m_knowsIdentity ? std::optional(m_identity) : std::nullopt;
}

// Without an identity only the name's existence can be checked. Whatever is not Same ends the
// recording through fail().
bool Recording::nameStillLeadsHere() {
    // A file deleted, or replaced by a copy renamed over it (as sync tools and editors save),
    // still takes writes on Linux, into a file that no longer has a name.
    const recordingtarget::Name name =
        m_knowsIdentity ? recordingtarget::check(m_watched, m_identity)
                        : (QFileInfo::exists(m_watched) ? recordingtarget::Name::Same
                                                        : recordingtarget::Name::Missing);
    switch (name) {
    case recordingtarget::Name::Same:
        return true;
    case recordingtarget::Name::Missing:
        fail(QStringLiteral("Die Datei ist nicht mehr da: gelöscht, verschoben oder ihr "
                            "Datenträger entfernt."));
        break;
    case recordingtarget::Name::Replaced:
        fail(QStringLiteral("Die Datei wurde durch eine andere ersetzt (etwa von einem "
                            "Synchronisierprogramm, einem Editor oder „Daten speichern…“); "
                            "die Aufzeichnung schreibt nicht in die neue."));
        break;
    case recordingtarget::Name::Link:
        fail(QStringLiteral("An der Stelle der Datei steht jetzt eine symbolische Verknüpfung; "
                            "die Aufzeichnung schreibt nicht dorthin."));
        break;
    }
    return false;
}

// Writes all bytes and syncs them, or ends the recording. m_size counts only completed writes:
// with m_size at 1000 and 40 bytes of a 90-byte row taken, the file is cut back to 1000.
bool Recording::write(const QByteArray &bytes) {
    // A write the disk takes only in part sets no error: the rest's write tells why.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = m_file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != bytes.size()) {
        // Taken before resize(), which would clear or replace the file's error.
        QString reason = reasonOf(m_file);
        // Back to the last whole row, so the file stays readable to its end.
        if (written > 0 && !m_file.resize(m_size))
            reason += QStringLiteral(" Die letzte Zeile ist unvollständig.");
        else if (QString ignored; written > 0)
            recordingtarget::sync(m_file, &ignored);
        fail(reason);
        return false;
    }
    m_size += written;
    QString reason;
    if (!recordingtarget::sync(m_file, &reason)) {
        fail(reason);
        return false;
    }
    return true;
}

// The reason outlives the close: m_error stays until the next start() clears it.
void Recording::fail(const QString &reason) {
    m_error = reason;
    m_file.close();
}

void Recording::stop() {
    if (m_file.isOpen())
        m_file.close();
}
