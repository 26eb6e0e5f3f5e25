// SPDX-License-Identifier: MIT
#pragma once

// The rows of a recording read at disk speed: a line exactly as historycsv::row() writes it is
// read straight from its bytes, its date checked against the time zone's offset of the row
// before. Every other line is left to historycsv::readRow, which names what does not fit; so
// this reader takes only what readRow takes, with the same tick.

#include "historystore.h"

#include <QByteArrayView>
#include <QTimeZone>

#include <array>
#include <cstdint>

class RowReader {
public:
    explicit RowReader(const QTimeZone &zone);

    // True when `line` (without its line end) is a row as the panel writes it, its tick then in
    // `tick`: what readRow(line, zone) gives with no misfit. False says nothing of the line.
    bool read(QByteArrayView line, HistoryTick &tick);
    // A tick that readRow read: its time's offset serves the rows after it.
    void learn(const HistoryTick &tick);

private:
    // A voltage as row() writes it, quoted, for a count (and sensitivity): kept once made.
    struct VoltText {
        std::uint32_t key = ~0u;
        std::uint8_t size = 0;
        char text[14] = {};
    };
    QByteArrayView voltText(std::uint16_t counts, int sensitivity, bool shown);

    QTimeZone m_zone;
    // UTC times (ms) from m_safeFromMs to m_safeToMs have m_offsetMs, and their local times no
    // other UTC time in this zone: a row's local time there gives its UTC time at once.
    std::int64_t m_safeFromMs = 1;
    std::int64_t m_safeToMs = 0;
    std::int64_t m_offsetMs = 0;
    std::array<VoltText, 4096> m_volts{};
};
