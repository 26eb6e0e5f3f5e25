// SPDX-License-Identifier: MIT
// The cable between QEMU's emulated FTDI adapter and the simulated board: copies bytes between
// QEMU's character-device socket and the simulator's pseudo-terminal, and pulls the plug on
// request. QEMU detaches the adapter from the guest when its socket closes and attaches it
// again when a client reconnects, which is a real USB disconnect for the guest's kernel (its
// device_del crashes now and then when bytes arrive during the removal).
//
// The plug is pulled when the file WORK/unplug holds "BYTE COUNT [to|from]": at the COUNTth
// BYTE that the guest sends to the board (to, the default) or gets from it (from) after the
// file appeared, the relay removes the file, closes the socket, waits 300 ms and reconnects. Every
// plug and unplug is one line on standard output.
//   usb_relay SOCKET DEVICE WORK
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
volatile std::sig_atomic_t g_stop = 0;

void onSignal(int) {
    g_stop = 1;
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// QEMU makes the socket when it starts; wait for it.
int connectTo(const std::string &path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    path.copy(address.sun_path, path.size());
    for (int attempt = 0; attempt < 3000 && !g_stop; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(10ms);
    }
    return -1;
}

constexpr auto kGone = std::chrono::milliseconds(300);

struct Plan {
    bool armed = false;
    int byte = -1;
    int count = 0;
    bool fromBoard = false;
    int seen = 0;
};

// Reads the request the first time the file is there; the count starts then.
void updatePlan(Plan &plan, const std::string &file) {
    if (plan.armed)
        return;
    std::ifstream in(file);
    int byte = -1, count = 0;
    std::string direction;
    if (in >> byte >> count) {
        in >> direction;
        plan = Plan{true, byte, count, direction == "from", 0};
    }
}

bool writeAll(int fd, const unsigned char *data, ssize_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 4) {
        std::fputs("usage: usb_relay SOCKET DEVICE WORK\n", stderr);
        return 2;
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string socketPath = argv[1], planFile = std::string(argv[3]) + "/unplug";
    const int board = ::open(argv[2], O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (board < 0 || ::tcgetattr(board, &tio) != 0) {
        std::fprintf(stderr, "usb_relay: cannot open %s\n", argv[2]);
        return 1;
    }
    ::cfmakeraw(&tio);
    ::tcsetattr(board, TCSANOW, &tio);

    Plan plan;
    int unplugs = 0;
    while (!g_stop) {
        const int guest = connectTo(socketPath);
        if (guest < 0) {
            if (!g_stop)
                std::fprintf(stderr, "usb_relay: cannot connect to %s\n", socketPath.c_str());
            return g_stop ? 0 : 1;
        }
        std::printf("%.1f plugged\n", nowMs());
        bool pulled = false;
        while (!g_stop && !pulled) {
            pollfd p[2] = {{guest, POLLIN, 0}, {board, POLLIN, 0}};
            if (::poll(p, 2, 100) < 0)
                continue;
            unsigned char buffer[256];
            if (p[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(guest, buffer, sizeof buffer);
                if (n <= 0) {
                    std::fprintf(stderr, "usb_relay: QEMU closed the socket\n");
                    ::close(guest);
                    return g_stop ? 0 : 1;
                }
                for (ssize_t i = 0; i < n && !pulled; ++i) {
                    writeAll(board, buffer + i, 1);
                    updatePlan(plan, planFile);
                    pulled = plan.armed && !plan.fromBoard && buffer[i] == plan.byte &&
                             ++plan.seen == plan.count;
                }
            }
            if (!pulled && (p[1].revents & POLLIN)) {
                const ssize_t n = ::read(board, buffer, sizeof buffer);
                for (ssize_t i = 0; i < n && !pulled; ++i) {
                    if (!writeAll(guest, buffer + i, 1))
                        std::fprintf(stderr, "usb_relay: write to QEMU failed\n");
                    updatePlan(plan, planFile);
                    pulled = plan.armed && plan.fromBoard && buffer[i] == plan.byte &&
                             ++plan.seen == plan.count;
                }
            }
        }
        ::close(guest);
        if (!pulled)
            break;
        ::unlink(planFile.c_str());
        std::printf("%.1f unplugged %d after byte %d %s the board\n", nowMs(), ++unplugs, plan.byte,
                    plan.fromBoard ? "from" : "to");
        // Replies that the board sends while the cable is out go nowhere.
        const auto back = std::chrono::steady_clock::now() + kGone;
        while (!g_stop && std::chrono::steady_clock::now() < back) {
            pollfd p{board, POLLIN, 0};
            unsigned char buffer[256];
            if (::poll(&p, 1, 10) > 0 && ::read(board, buffer, sizeof buffer) < 0)
                break;
        }
        plan = Plan{};
    }
    ::close(board);
    return 0;
}
