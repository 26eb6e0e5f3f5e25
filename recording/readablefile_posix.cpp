// SPDX-License-Identifier: MIT
#include "readablefile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace readablefile {
namespace {

// Takes the st_mode that stat or fstat filled in. Character and block devices share one kind, as
// the refusal words them alike.
Kind kindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

// strerror answers in the locale's encoding, hence fromLocal8Bit.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// Checks the name with stat, opens it, then checks the descriptor, because the name may lead
// elsewhere between the two. `size` is set only on success.
bool openRegular(QFile &file, const QString &path, qint64 *size, QString *reason, bool *notAFile) {
    *notAFile = false;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        *reason = systemText(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *notAFile = true;
        *reason = notAFileText(kindOf(info.st_mode));
        return false;
    }
    // Not blocking, should the name lead to a FIFO by now; no terminal becomes ours.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = systemText(errno);
        return false;
    }
    // Asks about the file actually opened, whatever its name leads to now, and refreshes `info`,
    // so the size reported below is this file's.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *notAFile = true;
        *reason = notAFileText(kindOf(info.st_mode));
        ::close(fd);
        return false;
    }
    // With AutoCloseHandle the QFile closes fd once this succeeds; until then each failing path
    // closes it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *reason = file.errorString();
        ::close(fd);
        return false;
    }
    *size = qint64(info.st_size);
    return true;
}

} // namespace readablefile
