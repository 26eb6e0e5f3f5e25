// SPDX-License-Identifier: MIT
#include "boardprotocol.h"

#include "boardwire.h"

#include <iterator>

namespace {

using boardwire::kAdc2;
using boardwire::kAdc3;
using boardwire::kFreq;
using boardwire::kPwm;
using boardwire::kStart;

// Answers command bytes one at a time, with a reading taken from the model for the time the byte
// came. receive first settles whether the byte is an awaited PWM setting, then follows the start
// sequence, then looks for a command. The readings pass through reply, which counts them and
// applies the faults.
constexpr std::uint8_t kStrayByte = 0xA5;

// The reading high byte first, then as many bytes of nothing as the command's reply has.
std::vector<std::uint8_t> replyOf(const boardwire::Command &command, int value) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(command.replyBytes), 0);
    // 1234 goes out as 4 and 210. The command's replyBytes must be at least 2 for these two
    // writes.
    bytes[0] = static_cast<std::uint8_t>((value >> 8) & 0xff);
    bytes[1] = static_cast<std::uint8_t>(value & 0xff);
    return bytes;
}

} // namespace

BoardProtocol::BoardProtocol(BoardModel &model, const Faults &faults)
    : m_model(model), m_faults(faults) {}

std::vector<std::uint8_t> BoardProtocol::reply(std::vector<std::uint8_t> bytes) {
    if (m_faults.silent)
        return {};
    ++m_replies;
    if (m_faults.cutEvery > 0 && m_replies % m_faults.cutEvery == 0)
        bytes.pop_back();
    // When both faults fall on the same reply, the stray byte takes the place of the one cut, and
    // the length stays the same.
    if (m_faults.strayEvery > 0 && m_replies % m_faults.strayEvery == 0)
        bytes.push_back(kStrayByte);
    return bytes;
}

std::vector<std::uint8_t> BoardProtocol::receive(std::uint8_t byte, BoardModel::Seconds now,
                                                 std::string &note) {
    note.clear();
    // Comes before the command switch, so a setting that equals a command byte is still a setting.
    if (m_awaitingPwm) {
        m_awaitingPwm = false;
        m_model.setPwm(byte, now);
        note = "pwm " + std::to_string(byte);
        return {};
    }

    if (byte == kStart[m_startMatch]) {
        if (++m_startMatch == int(std::size(kStart))) {
            m_startMatch = 0;
            note = "start";
        }
    } else {
        // The byte that breaks the sequence may be the first of a new one.
        m_startMatch = byte == kStart[0] ? 1 : 0;
    }

    switch (byte) {
    case kAdc2.byte:
        return reply(replyOf(kAdc2, m_model.adc2(now)));
    case kAdc3.byte:
        return reply(replyOf(kAdc3, m_model.adc3(now)));
    case kFreq.byte:
        return reply(replyOf(kFreq, m_model.freq(now)));
    case kPwm.byte:
        m_awaitingPwm = true;
        return {};
    default:
        return {}; // anything else gets no reply
    }
}
