// SPDX-License-Identifier: MIT
#include "recordingtarget.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recordingtarget {
namespace {

QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString systemErrorText(unsigned long systemError) {
    return systemText(int(systemError));
}

QString openReason(unsigned long systemError) {
    const int error = int(systemError);
    switch (error) {
    case EACCES:
    case EPERM:
        return openFailureText(OpenFailure::Permission, systemText(error));
    case EROFS:
        return openFailureText(OpenFailure::ReadOnly, systemText(error));
    case ENOSPC:
    case EDQUOT:
        return openFailureText(OpenFailure::Full, systemText(error));
    default:
        break;
    }
    return openFailureText(OpenFailure::Other, systemText(error));
}

QString writeReason(unsigned long systemError) {
    const int error = int(systemError);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return writeFailureText(WriteFailure::Full, systemText(error));
    case EACCES:
    case EPERM:
        return writeFailureText(WriteFailure::Permission, systemText(error));
    default:
        break;
    }
    return writeFailureText(WriteFailure::Other, systemText(error));
}

bool openExclusive(QFile &file, const QString &path, QString *reason) {
    // Not O_TRUNC: a file another recording writes must stay whole until the lock says whose
    // it is.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        *reason = openReason(unsigned(errno));
        return false;
    }
    struct stat st {};
    // A pipe or a device (/dev/full, a FIFO) has nothing to lock or to empty.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            // ENOLCK, EOPNOTSUPP: a network file system without locks; the recording goes on
            // unguarded there rather than not at all.
            if (why == EWOULDBLOCK || why == EINTR) {
                ::close(fd);
                *reason = openFailureText(OpenFailure::Busy, QString());
                return false;
            }
        }
        if (::ftruncate(fd, 0) != 0) {
            const int why = errno;
            ::close(fd);
            *reason = openFailureText(OpenFailure::Emptying, systemText(why));
            return false;
        }
    }
    // Unbuffered: each row goes to the system in one write.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *reason = openFailureText(OpenFailure::Other, file.errorString());
        return false;
    }
    return true;
}

bool identityOf(const QFile &file, Identity *identity) {
    struct stat st {};
    if (::fstat(file.handle(), &st) != 0)
        return false;
    *identity = {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    return true;
}

Name check(const QString &path, const Identity &identity) {
    struct stat st {};
    // lstat: a link moved over the name is another file, wherever it leads.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Name::Missing;
    if (S_ISLNK(st.st_mode))
        return Name::Link;
    if (std::uint64_t(st.st_dev) != identity.device || std::uint64_t(st.st_ino) != identity.inode)
        return Name::Replaced;
    return Name::Same;
}

bool isFile(const QString &path, const Identity &identity) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           std::uint64_t(st.st_dev) == identity.device &&
           std::uint64_t(st.st_ino) == identity.inode;
}

bool sync(QFile &file, QString *reason) {
    if (::fsync(file.handle()) == 0 || errno == EINVAL) // EINVAL: a pipe or device
        return true;
    *reason = writeFailureText(WriteFailure::Sync, systemText(errno));
    return false;
}

} // namespace recordingtarget
