// SPDX-License-Identifier: MIT
#pragma once

#include "boardprotocol.h"
#include "logline.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

// Serves the board's protocol on the master side of a pseudo-terminal, at line speed.
class Simulator {
public:
    struct Options {
        BoardModel::Options model;
        BoardProtocol::Faults faults;
        int baud = 9600; // 0: no pacing
        // Reply bytes leave only at the ticks of a clock of this period (an adapter's latency
        // timer); zero: as soon as they have crossed the line.
        std::chrono::duration<double, std::milli> latency{0};
        bool spin = false; // busy-wait instead of sleeping
        std::string linkPath;
        std::string logPath;
    };

    explicit Simulator(const Options &options);
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;
    ~Simulator();

    // Opens the pseudo-terminal and the link; false with a message on stderr when it cannot.
    bool start();
    const std::string &devicePath() const { return m_device; }
    // Serves until `stop` becomes non-zero.
    void run(const volatile std::sig_atomic_t &stop);

private:
    using Clock = logline::Clock;

    // The --link: made only over nothing, a dangling link or a link to a pseudo-terminal.
    bool makeLink();
    void log(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void handle(std::uint8_t byte, Clock::time_point arrived);
    void send(std::uint8_t byte);
    void waitUntil(Clock::time_point at) const;

    Options m_options;
    BoardModel m_model;
    BoardProtocol m_protocol;
    int m_master = -1;
    std::string m_device;
    std::FILE *m_log = nullptr;
    bool m_peerOpen = false;
    bool m_linkMade = false;
    Clock::duration m_byteTime{0};
    Clock::time_point m_rxFree{};             // when the line in is free for the next byte
    Clock::time_point m_txFree{};             // when the line out is free for the next byte
    Clock::time_point m_replyStart{};         // when the reply being sent was ready
    Clock::time_point m_epoch = Clock::now(); // the board model's time zero
};
