// SPDX-License-Identifier: MIT
// A file system that hangs as a stuck FUSE or hard NFS mount does: mounted at DIR, it lets
// its root folder be opened, and never answers anything else (a stat() of it waits for good).
// Prints "mounted" when DIR may be opened. Needs root. Usage: stuck_fuse DIR
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <string>
#include <sys/mount.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

void reply(int fd, const fuse_in_header &in, const void *body, std::size_t size) {
    fuse_out_header out{};
    out.len = static_cast<uint32_t>(sizeof out + size);
    out.unique = in.unique;
    iovec parts[2] = {{&out, sizeof out}, {const_cast<void *>(body), size}};
    [[maybe_unused]] auto n = ::writev(fd, parts, size ? 2 : 1);
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 2) {
        std::fputs("usage: stuck_fuse DIR\n", stderr);
        return 2;
    }
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror("stuck_fuse: /dev/fuse");
        return 1;
    }
    const std::string options = "fd=" + std::to_string(fd) + ",rootmode=40000,user_id=0,group_id=0";
    if (::mount("stuck", argv[1], "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        std::perror("stuck_fuse: mount");
        return 1;
    }
    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1 << 20));
    bool announced = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < static_cast<ssize_t>(sizeof(fuse_in_header)))
            return n < 0 ? 1 : 0;
        fuse_in_header in;
        std::memcpy(&in, buffer.data(), sizeof in);
        if (in.opcode == FUSE_INIT) {
            fuse_init_in init{};
            std::memcpy(&init, buffer.data() + sizeof in, sizeof init);
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = 31;
            out.max_readahead = init.max_readahead;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = 65536;
            out.time_gran = 1;
            reply(fd, in, &out, sizeof out);
            if (!announced) {
                std::puts("mounted");
                std::fflush(stdout);
                announced = true;
            }
        } else if (in.opcode == FUSE_OPENDIR) {
            const fuse_open_out out{};
            reply(fd, in, &out, sizeof out);
        } else if (in.opcode == FUSE_RELEASEDIR || in.opcode == FUSE_DESTROY) {
            reply(fd, in, nullptr, 0);
        }
        // Everything else, GETATTR above all, stays unanswered.
    }
}
