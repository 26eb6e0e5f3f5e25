// SPDX-License-Identifier: MIT
#include "packagewatch.h"

#include <QFile>

#include <algorithm>
#include <chrono>

namespace {

// Polls a growing file's size every 100 ms on a thread of its own and reports its share of the
// expected size, at most 1, until the destructor raises the stop flag and joins.
constexpr std::chrono::milliseconds kPeriod{100};

} // namespace

PackageWatch::PackageWatch(const QString &path, std::uint64_t expectedBytes,
                           std::function<void(double done)> told)
    : m_path(path), m_expected(std::max<std::uint64_t>(1, expectedBytes)), m_told(std::move(told)),
      m_thread(&PackageWatch::watch, this) {}

PackageWatch::~PackageWatch() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void PackageWatch::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_wake.wait_for(lock, kPeriod, [this] { return m_stopped; })) {
        // Unlocked while it reads and reports, so that the destructor can set the flag meanwhile
        // without waiting.
        lock.unlock();
        // Opened for its size: Windows' directory entry of a file being written lags behind.
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_told(std::min(1.0, double(file.size()) / double(m_expected)));
        lock.lock();
    }
}
