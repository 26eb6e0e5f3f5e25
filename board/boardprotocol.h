// SPDX-License-Identifier: MIT
#pragma once

#include "boardmodel.h"

#include <cstdint>
#include <string>
#include <vector>

// The board's side of the line: command bytes in, reply bytes out.
class BoardProtocol {
public:
    struct Faults {
        bool silent = false; // reads commands, never answers
        int strayEvery = 0;  // every Nth reply carries one extra byte
        int cutEvery = 0;    // every Nth reply lacks its last byte
    };

    BoardProtocol(BoardModel &model, const Faults &faults);

    // Takes one received byte; returns the bytes to send back, and a note for the log.
    std::vector<std::uint8_t> receive(std::uint8_t byte, BoardModel::Seconds now,
                                      std::string &note);

private:
    std::vector<std::uint8_t> reply(std::vector<std::uint8_t> bytes);

    BoardModel &m_model;
    Faults m_faults;
    bool m_awaitingPwm = false;
    int m_startMatch = 0; // how much of the start sequence has come in order
    int m_replies = 0;
};
