// SPDX-License-Identifier: MIT
#pragma once

// How far a file being written elsewhere has come, for a step that says nothing while it runs
// (the library packing a workbook's sheets): its size against the size it should reach, told
// on a thread of its own a few times a second until the watch ends.

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class PackageWatch {
public:
    PackageWatch(const QString &path, std::uint64_t expectedBytes,
                 std::function<void(double done)> told);
    ~PackageWatch(); // stops the watch and waits for its thread
    PackageWatch(const PackageWatch &) = delete;
    PackageWatch &operator=(const PackageWatch &) = delete;

private:
    void watch();

    QString m_path;
    std::uint64_t m_expected = 1;
    std::function<void(double)> m_told;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};
