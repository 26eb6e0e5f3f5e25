// SPDX-License-Identifier: MIT
#include "recording.h"

#include "historycsv.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

QString reasonOf(const QFile &file) {
    switch (file.error()) {
    case QFileDevice::ResourceError:
        return QStringLiteral("Der Datenträger ist voll (%1).").arg(file.errorString());
    case QFileDevice::PermissionsError:
        return QStringLiteral("Keine Berechtigung, die Datei zu schreiben (%1).")
            .arg(file.errorString());
    case QFileDevice::OpenError:
        return QStringLiteral("Die Datei lässt sich nicht anlegen (%1).").arg(file.errorString());
    default:
        break;
    }
    return QStringLiteral("Die Datei lässt sich nicht schreiben (%1).").arg(file.errorString());
}

} // namespace

bool Recording::start(const QString &path, std::int64_t originMs) {
    stop();
    m_error.clear();
    m_path = path;
    m_originMs = originMs;
    m_file.setFileName(path);
    // Unbuffered: each row goes to the system in one write.
    errno = 0;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        // Qt reports every failed open alike; the system's error tells them apart (where the
        // system sets it: not on Windows).
        const int why = errno;
        if (why == EACCES || why == EPERM)
            m_error = QStringLiteral("Keine Berechtigung, die Datei anzulegen (%1).")
                          .arg(m_file.errorString());
        else if (why == EROFS)
            m_error = QStringLiteral("Der Datenträger ist schreibgeschützt (%1).")
                          .arg(m_file.errorString());
        else if (why == ENOSPC)
            m_error = QStringLiteral("Der Datenträger ist voll (%1).").arg(m_file.errorString());
        else
            m_error = reasonOf(m_file);
        return false;
    }
    return write(historycsv::fileStart());
}

bool Recording::append(const HistoryTick &tick) {
    if (!active())
        return false;
    // A file whose folder was deleted, or whose stick was pulled, may still take writes on
    // Linux (into a file that no longer has a name): look whether it is still there.
    if (!QFileInfo::exists(m_path)) {
        fail(QStringLiteral("Die Datei ist nicht mehr da: gelöscht, verschoben oder ihr "
                            "Datenträger entfernt."));
        return false;
    }
    return write(historycsv::row(tick, m_originMs));
}

bool Recording::write(const QByteArray &bytes) {
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        fail(reasonOf(m_file));
        return false;
    }
#ifndef Q_OS_WIN
    // Through to the disk, not only to the system's cache. (Windows writes through to removable
    // drives by default, its "quick removal" policy.)
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL) { // EINVAL: a pipe or device
        fail(QStringLiteral("Die Datei lässt sich nicht auf den Datenträger schreiben (%1).")
                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
#endif
    return true;
}

void Recording::fail(const QString &reason) {
    m_error = reason;
    m_file.close();
}

// Leaves m_error and m_path alone, so both can still be read after the end.
void Recording::stop() {
    if (m_file.isOpen())
        m_file.close();
}
