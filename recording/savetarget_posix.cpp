// SPDX-License-Identifier: MIT
#include "savetarget.h"

#include "recordingtarget.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nameOf(const QString &path) {
    return QFile::encodeName(path);
}

// What the name leads to on the disk, by stat() alone: a FIFO is never opened.
bool isRegularOrAbsent(const struct stat &st, SaveTarget::Kind *kind) {
    if (S_ISREG(st.st_mode))
        return true;
    if (S_ISFIFO(st.st_mode))
        *kind = SaveTarget::Kind::Fifo;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        *kind = SaveTarget::Kind::Device;
    else if (S_ISDIR(st.st_mode))
        *kind = SaveTarget::Kind::Folder;
    else
        *kind = SaveTarget::Kind::Other;
    return false;
}

} // namespace

SaveTarget::SaveTarget(const QString &path) : m_path(path), m_final(path) {}

SaveTarget::~SaveTarget() {
    discard();
}

bool SaveTarget::open() {
    mode_t mode = 0666; // less the umask, for a new file
    bool keepMode = false;
    struct stat st {};
    if (::stat(nameOf(m_path).constData(), &st) == 0) {
        Kind kind = Kind::Other;
        if (!isRegularOrAbsent(st, &kind))
            return fail(refusal(kind));
        mode = st.st_mode & 07777; // the older file's permissions stay
        keepMode = true;
        // A link stays a link: the file it leads to is the one replaced.
        struct stat link {};
        if (::lstat(nameOf(m_path).constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            const QString target = QFileInfo(m_path).canonicalFilePath();
            if (!target.isEmpty())
                m_final = target;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            m_final + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate() % 1000000, 6,
                                                10, QLatin1Char('0'));
        const int fd = ::open(nameOf(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(recordingtarget::openReason(unsigned(errno)));
        m_handle = fd;
        m_temporary = candidate;
        if (keepMode)
            ::fchmod(fd, mode);
        return true;
    }
    return fail(recordingtarget::openReason(unsigned(EEXIST)));
}

bool SaveTarget::write(const QByteArray &bytes) {
    if (m_handle < 0)
        return fail(recordingtarget::writeReason(unsigned(EBADF)));
    const char *at = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(int(m_handle), at, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write the disk takes in part is followed by one that tells why it stopped.
        if (n < 0)
            return fail(recordingtarget::writeReason(unsigned(errno)));
        if (n == 0)
            return fail(recordingtarget::writeReason(unsigned(ENOSPC)));
        at += n;
        left -= std::size_t(n);
    }
    return true;
}

bool SaveTarget::finishWriting() {
    if (m_handle < 0)
        return fail(recordingtarget::writeReason(unsigned(EBADF)));
    const int fd = int(m_handle);
    m_handle = -1;
    // A full disk may only show here (delayed allocation, a network file system's close).
    const auto failed = [this](int error) {
        return fail(error == ENOSPC || error == EDQUOT
                        ? recordingtarget::writeReason(unsigned(error))
                        : recordingtarget::writeFailureText(
                              recordingtarget::WriteFailure::Sync,
                              recordingtarget::systemErrorText(unsigned(error))));
    };
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(error);
    }
    if (::close(fd) != 0 && errno != EINTR)
        return failed(errno);
    return true;
}

bool SaveTarget::replace() {
    if (::rename(nameOf(m_temporary).constData(), nameOf(m_final).constData()) != 0)
        return fail(QStringLiteral("Die neue Datei lässt sich nicht an die Stelle der alten "
                                   "setzen (%1).")
                        .arg(recordingtarget::systemErrorText(unsigned(errno))));
    m_temporary.clear();
    // The rename itself through to the disk, where the folder lets itself be synced.
    const int folder = ::open(nameOf(QFileInfo(m_final).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void SaveTarget::discard() {
    if (m_handle >= 0) {
        ::close(int(m_handle));
        m_handle = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(nameOf(m_temporary).constData());
        m_temporary.clear();
    }
}
