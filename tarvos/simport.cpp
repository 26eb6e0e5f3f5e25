// SPDX-License-Identifier: MIT
#include "simport.h"

#include "boardoptions.h"
#include "logline.h"
#include "safetext.h"
#include "serialport.h"
#include "tracefile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tarvos {
namespace {

// As a serial driver's buffers: a sender that outruns the line waits, a reader that never
// reads loses what comes after.
constexpr std::size_t kQueueSize = 4096;
constexpr auto kCloseDrain = std::chrono::milliseconds(500);
constexpr auto kMinWriteWait = std::chrono::milliseconds(1000);

char hexDigit(int v) {
    return "0123456789abcdef"[v & 0xf];
}

std::string byteEvent(const char *direction, std::uint8_t byte) {
    std::string event = direction;
    event += " 0x";
    event += hexDigit(byte >> 4);
    event += hexDigit(byte);
    return event;
}

} // namespace

// The board: tiny13-sim's model and protocol, and its log in tiny13-sim's format.
struct SimPort::Board {
    explicit Board(const BoardOptions &options)
        : model(options.model), protocol(model, options.faults) {}

    void log(Clock::time_point at, const std::string &event) {
        std::string why;
        if (file && !file->append(logline::format(at, event), why) && !complained) {
            complained = true;
            std::fprintf(stderr, "tarvos: the simulated board's log cannot be written: %s\n",
                         why.c_str());
        }
    }
    BoardModel::Seconds since(Clock::time_point at) const { return at - epoch; }

    BoardModel model;
    BoardProtocol protocol;
    std::string logPath;
    std::unique_ptr<TraceFile> file; // open while the port is: Windows keeps an open file
    bool complained = false;
    Clock::time_point epoch = Clock::now(); // the model's time zero
};

SimPort::SimPort() = default;

SimPort::~SimPort() {
    close();
}

bool SimPort::open(const PortSettings &settings, const PortName &name) {
    close();
    const char *variable = std::getenv("TARVOS_SIM");
    const std::string text = variable ? variable : "";
    auto fail = [&](const std::string &reason, const char *advice) {
        reportOpenFailure(name, reason, advice, failure::kSim);
        return false;
    };
    // The board stays on from one open to the next (its PWM setting, its filter), as a board
    // on a cable does; other options make another board.
    if (!m_board || text != m_boardOptions) {
        std::string error;
        const auto options = parseBoardOptions(text, error);
        if (!options)
            return fail("TARVOS_SIM=" + quoted(text) + ": " + error,
                        "give TARVOS_SIM tiny13-sim's board options, such as --adc2 512 "
                        "--silent, or leave it unset");
        m_board = std::make_unique<Board>(*options);
        m_board->logPath = options->logPath;
        m_boardOptions = text;
    }
    if (!m_board->logPath.empty()) {
        auto file = std::make_unique<TraceFile>();
        std::string why;
        if (!file->open(m_board->logPath, why))
            return fail("TARVOS_SIM=" + quoted(text) + ": the board's log " +
                            quoted(m_board->logPath, 1024) + " cannot be opened: " + why,
                        "name a file in a folder that exists and that you may write to");
        m_board->file = std::move(file);
    }
    // A start bit, the data bits, the parity bit if any, the stop bits.
    const int bits = 1 + settings.dataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
    m_byteTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(bits) / settings.baud));
    m_mask = static_cast<std::uint8_t>((1u << settings.dataBits) - 1);
    m_txFree = m_rxFree = Clock::now();
    m_toBoard.clear();
    m_received.clear();
    m_dtr.reset();
    m_rts.reset();
    m_open = true;
    m_board->log(Clock::now(), "open");
    return true;
}

void SimPort::close() {
    if (!m_open)
        return;
    // What was sent leaves for up to half a second; the rest is dropped, as on a device.
    waitUntil(std::min(m_txFree, Clock::now() + kCloseDrain));
    const auto now = Clock::now();
    advance(now);
    m_toBoard.clear();
    m_received.clear();
    m_board->log(now, "hangup");
    m_board->file.reset();
    m_open = false;
}

void SimPort::advance(Clock::time_point now) {
    while (!m_toBoard.empty() && m_toBoard.front().at <= now) {
        const Timed in = m_toBoard.front();
        m_toBoard.pop_front();
        m_board->log(in.at, byteEvent("in", in.byte));
        std::string note;
        const auto reply = m_board->protocol.receive(in.byte, m_board->since(in.at), note);
        if (!note.empty())
            m_board->log(in.at, note);
        // The board answers as soon as the command is whole; each reply byte follows the one
        // before it on the line back.
        for (std::uint8_t b : reply) {
            m_rxFree = std::max(m_rxFree, in.at) + m_byteTime;
            if (m_received.size() < kQueueSize) {
                m_received.push_back({m_rxFree, static_cast<std::uint8_t>(b & m_mask)});
                m_board->log(m_rxFree, byteEvent("out", b));
            } else {
                m_board->log(m_rxFree, byteEvent("out", b) + " lost");
            }
        }
    }
}

void SimPort::waitUntil(Clock::time_point at) {
    const auto now = Clock::now();
    if (at > now)
        SerialPort::pause(at - now);
}

void SimPort::sendByte(std::uint8_t value) {
    if (!m_open)
        return;
    if (m_toBoard.size() >= kQueueSize) {
        // The driver takes the byte once the oldest has left; at least a second, as for a
        // device.
        const auto deadline = Clock::now() + std::max(m_timeout, kMinWriteWait);
        const auto room = m_toBoard[m_toBoard.size() - kQueueSize].at;
        if (room > deadline) {
            waitUntil(deadline);
            return; // dropped rather than hang
        }
        waitUntil(room);
        advance(Clock::now());
    }
    // The byte goes on the line when the one before it has left.
    m_txFree = std::max(m_txFree, Clock::now()) + m_byteTime;
    m_toBoard.push_back({m_txFree, static_cast<std::uint8_t>(value & m_mask)});
}

void SimPort::drainOutput() {
    if (!m_open)
        return;
    waitUntil(m_txFree);
    advance(Clock::now());
}

void SimPort::setLine(std::optional<bool> &known, const char *line, bool on) {
    if (!m_open || known == on)
        return;
    // A change of level comes after the bytes sent before it, as on a device.
    drainOutput();
    known = on;
    m_board->log(Clock::now(), std::string(line) + (on ? " 1" : " 0"));
}

void SimPort::setDtr(bool on) {
    setLine(m_dtr, "dtr", on);
}

void SimPort::setRts(bool on) {
    setLine(m_rts, "rts", on);
}

int SimPort::readByte() {
    if (!m_open)
        return -1;
    const auto deadline = Clock::now() + m_timeout;
    for (;;) {
        const auto now = Clock::now();
        advance(now);
        if (!m_received.empty() && m_received.front().at <= now) {
            const int byte = m_received.front().byte;
            m_received.pop_front();
            return byte;
        }
        // The next moment anything can change: a reply byte whole, or a sent byte reaching
        // the board, which may answer.
        auto next = deadline;
        if (!m_received.empty())
            next = std::min(next, m_received.front().at);
        if (!m_toBoard.empty())
            next = std::min(next, m_toBoard.front().at);
        if (now >= deadline)
            return -1;
        waitUntil(next);
    }
}

void SimPort::clearBuffer() {
    if (!m_open)
        return;
    const auto now = Clock::now();
    advance(now);
    // Only what has arrived: a byte still on the line comes in after the clear.
    while (!m_received.empty() && m_received.front().at <= now)
        m_received.pop_front();
}

} // namespace tarvos
