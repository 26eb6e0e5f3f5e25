// SPDX-License-Identifier: MIT
#include "boardprotocol.h"

namespace {

// Answers the board's serial commands one byte at a time. receive() keeps its state between calls:
// a PWM value still due, and how much of the start sequence has matched. Readings go out high byte
// first through reply(), which applies the faults.
constexpr std::uint8_t kAdc2 = 56;
constexpr std::uint8_t kAdc3 = 57;
constexpr std::uint8_t kFreq = 249;
constexpr std::uint8_t kPwm = 64;
constexpr std::uint8_t kStart[] = {17, 1, 18};
constexpr std::uint8_t kStrayByte = 0xA5;

std::vector<std::uint8_t> highLow(int value) {
    return {static_cast<std::uint8_t>((value >> 8) & 0xff),
            static_cast<std::uint8_t>(value & 0xff)};
}

} // namespace

BoardProtocol::BoardProtocol(BoardModel &model, const Faults &faults)
    : m_model(model), m_faults(faults) {}

std::vector<std::uint8_t> BoardProtocol::reply(std::vector<std::uint8_t> bytes) {
    if (m_faults.silent)
        return {};
    ++m_replies;
    // With cutEvery at 3, replies 3, 6 and 9 lose their last byte. Cutting comes before the stray
    // byte, so a reply due for both keeps its length.
    if (m_faults.cutEvery > 0 && m_replies % m_faults.cutEvery == 0)
        bytes.pop_back();
    if (m_faults.strayEvery > 0 && m_replies % m_faults.strayEvery == 0)
        bytes.push_back(kStrayByte);
    return bytes;
}

std::vector<std::uint8_t> BoardProtocol::receive(std::uint8_t byte, BoardModel::Seconds now,
                                                 std::string &note) {
    note.clear();
    // The byte after kPwm is data whatever its value: 56 sets the PWM here and is not read as
    // kAdc2.
    if (m_awaitingPwm) {
        m_awaitingPwm = false;
        m_model.setPwm(byte, now);
        note = "pwm " + std::to_string(byte);
        return {};
    }

    if (byte == kStart[m_startMatch]) {
        if (++m_startMatch == 3) {
            m_startMatch = 0;
            m_startSeen = true;
            note = "start";
        }
    } else {
        // The byte that breaks a match may begin a new one: 17, 17, 1, 18 still counts as a start.
        m_startMatch = byte == kStart[0] ? 1 : 0;
    }

    switch (byte) {
    case kAdc2:
        return reply(highLow(m_model.adc2(now)));
    case kAdc3:
        return reply(highLow(m_model.adc3(now)));
    case kFreq: {
        auto bytes = highLow(m_model.freq(now));
        bytes.push_back(0); // the third byte carries nothing
        return reply(bytes);
    }
    case kPwm:
        m_awaitingPwm = true;
        return {};
    default:
        return {}; // anything else gets no reply
    }
}
