// SPDX-License-Identifier: MIT
// What the scan for other holders of a device costs at each Open COM, with many processes or
// many open files on the machine: children that hold regular files open stand in for a busy
// desktop (browsers, IDEs). Prints the median of 15 scans for each case.
// Usage: bench_holder_scan [PROCESSES FILES_EACH]...   (default: 0 0, 2000 10, 100 2000)
#include "elapsed.h"
#include "portdiagnosis.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Starts `count` children that each hold `files` descriptors of `path`, and waits until all
// have them open.
std::vector<pid_t> startHolders(int count, int files, const std::string &path) {
    std::vector<pid_t> children;
    int ready[2];
    if (::pipe(ready) != 0)
        return children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            for (int f = 0; f < files; ++f)
                if (::open(path.c_str(), O_RDONLY) < 0)
                    break;
            [[maybe_unused]] auto n = ::write(ready[1], "x", 1);
            ::pause();
            ::_exit(0);
        }
        if (pid < 0)
            break;
        children.push_back(pid);
    }
    ::close(ready[1]);
    char c;
    for (std::size_t i = 0; i < children.size(); ++i)
        if (::read(ready[0], &c, 1) != 1)
            break;
    ::close(ready[0]);
    return children;
}

double medianScanMs(const std::string &device) {
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        const auto start = Clock::now();
        const std::string holder = tarvos::foreignHolder(device);
        ms.push_back(msSince(start));
        if (!holder.empty())
            std::fprintf(stderr, "unexpected holder: %s\n", holder.c_str());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    std::vector<std::pair<int, int>> cases;
    for (int i = 1; i + 1 < argc; i += 2)
        cases.emplace_back(std::atoi(argv[i]), std::atoi(argv[i + 1]));
    if (cases.empty())
        cases = {{0, 0}, {2000, 10}, {100, 2000}};
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return 1;
    const std::string device = ::ptsname(master);
    char file[] = "/tmp/bench_holder_scan-XXXXXX";
    const int fd = ::mkstemp(file);
    if (fd < 0)
        return 1;
    ::close(fd);

    std::printf("| processes started | files open in each | scan: median ms |\n|---|---|---|\n");
    for (const auto &[count, files] : cases) {
        const std::vector<pid_t> children = startHolders(count, files, file);
        std::printf("| %d | %d | %.2f |\n", count, files, medianScanMs(device));
        std::fflush(stdout);
        for (pid_t pid : children)
            ::kill(pid, SIGKILL);
        for (pid_t pid : children)
            ::waitpid(pid, nullptr, 0);
    }
    ::unlink(file);
    return 0;
}
