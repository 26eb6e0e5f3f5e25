// SPDX-License-Identifier: MIT
// The map file on Linux: links, owners and modes, the lock, the atomic rename.
#include "mapfile.h"

#include "portmap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A descriptor closed at the end of the scope; closing the lock file releases the lock.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

std::string failure(const std::string &what, int error) {
    return what + ": " + std::strerror(error);
}

// The file a link names, through any chain of links; the path itself when it is no link.
fs::path linkTarget(fs::path path, std::string &error) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return path;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec) {
            error = failure("cannot follow the link " + path.string(), ec.value());
            return {};
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    error = "cannot follow the link " + path.string() + ": " + std::strerror(ELOOP);
    return {};
}

// The owner of `path`, or of the nearest folder above it that exists.
uid_t nearestOwner(fs::path path) {
    struct stat st {};
    while (::lstat(path.c_str(), &st) != 0 && path.has_parent_path() && path != path.parent_path())
        path = path.parent_path();
    return st.st_uid;
}

std::string userName(uid_t uid) {
    const passwd *entry = ::getpwuid(uid);
    return entry ? "'" + std::string(entry->pw_name) + "'" : "uid " + std::to_string(uid);
}

// Makes the missing folders above `file` with `mode`, whatever the umask.
bool makeFolders(const fs::path &file, mode_t mode, std::string &error) {
    std::vector<fs::path> missing;
    for (fs::path p = file.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0)
            break;
        missing.push_back(p);
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if ((::mkdir(it->c_str(), mode) != 0 && errno != EEXIST) ||
            ::chmod(it->c_str(), mode) != 0) {
            error = failure("cannot make the folder " + it->string(), errno);
            return false;
        }
    }
    return true;
}

bool writeAll(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// As root, a map in another user's folder is refused; false with `error` then.
bool allowedForRoot(const std::string &path, const fs::path &target, bool system,
                    std::string &error) {
    if (::geteuid() != 0 || system)
        return true;
    for (const fs::path &p : {fs::path(path).parent_path(), target}) {
        if (const uid_t owner = nearestOwner(p); owner != 0) {
            error = path + " belongs to the user " + userName(owner) +
                    "; run tarvos-ports as that user, without sudo (--system "
                    "changes the system map)";
            return false;
        }
    }
    return true;
}

// The map at `edit.path` (reached through `path`) read whole into `text`; false with
// `edit.error` when it cannot be.
bool readWhole(const std::string &path, MapEdit &edit, tarvos::MapText &text) {
    text = tarvos::readMapText(edit.path);
    if (text.unreadable.empty())
        return true;
    const std::string shown = edit.path == path ? path : path + " (a link to " + edit.path + ")";
    edit.error = shown + " cannot be read whole: " + text.unreadable + "; it is left as it is";
    return false;
}

// Takes the lock beside `target`: a descriptor, or -1 with `error`. Closing the lock file
// releases the lock, so a run that dies leaves no lock behind.
int lockBeside(const fs::path &target, std::string &error) {
    const std::string lockPath =
        (target.parent_path() / (target.filename().string() + ".lock")).string();
    Descriptor lock(
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644));
    if (lock.get() < 0) {
        error = failure("cannot make the lock file " + lockPath, errno);
        return -1;
    }
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            error = failure("cannot lock " + lockPath, errno);
            return -1;
        }
    }
    return lock.release();
}

// Writes `text` as `target` atomically: into a new file beside it, synced, renamed over it,
// and the folder synced. The system map is 0644, a user's map keeps its mode (a new one takes
// the umask's), and root keeps a file's owner. False with `error` when the old file stays.
bool replaceFile(const fs::path &target, const std::string &text, bool system, std::string &error) {
    const fs::path folder = target.parent_path();
    struct stat st {};
    const bool present = ::stat(target.c_str(), &st) == 0;
    mode_t mode = 0;
    if (system) {
        mode = 0644; // every user's panel reads it
    } else if (present) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // A unique name: a temporary file left by a run that was killed blocks no later run.
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        error = failure("cannot write in " + folder.string(), errno);
        return false;
    }
    bool ok = ::fchmod(fd.get(), mode) == 0;
    if (ok && present && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0))
        ok = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
    ok = ok && writeAll(fd.get(), text) && ::fsync(fd.get()) == 0;
    int written = errno;
    ok = ::close(fd.release()) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = errno;
        ok = false;
    }
    if (!ok) {
        error = failure("cannot write " + target.string(), written);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself is durable once the folder is on disk.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

std::string whyNoSystemWriter(const std::string &path) {
    if (::geteuid() == 0)
        return {};
    return "the system map " + path + " is written by root only (sudo)";
}

MapEdit rewriteMap(const std::string &path, const std::vector<MapChange> &changes, bool system) {
    MapEdit edit;
    const fs::path target = linkTarget(path, edit.error);
    if (target.empty())
        return edit;
    edit.path = target.string();
    if (!allowedForRoot(path, target, system, edit.error))
        return edit;
    struct stat old {};
    const bool existed = ::lstat(target.c_str(), &old) == 0;
    const bool removesOnly = std::all_of(changes.begin(), changes.end(),
                                         [](const MapChange &c) { return c.device.empty(); });
    if (!existed && removesOnly)
        return edit; // nothing to remove, and nothing is made for it
    // Looked at before anything is made beside it, and again under the lock.
    tarvos::MapText current;
    if (!readWhole(path, edit, current) || !makeFolders(target, system ? 0755 : 0700, edit.error))
        return edit;

    const Descriptor lock(lockBeside(target, edit.error));
    if (lock.get() < 0)
        return edit;
    // Read again under the lock: another run may have changed it meanwhile.
    if (!readWhole(path, edit, current))
        return edit;
    const std::string text = withChanges(current.text, changes, edit.changed);
    if (edit.changed && !replaceFile(target, text, system, edit.error))
        edit.changed = false;
    return edit;
}
