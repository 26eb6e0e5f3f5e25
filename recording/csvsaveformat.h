// SPDX-License-Identifier: MIT
#pragma once

// The session as CSV, in a recording's format (historycsv), in the system's time zone.

#include "csvrowformat.h"
#include "saveformat.h"

class CsvSaveFormat : public SaveFormat {
public:
    explicit CsvSaveFormat(std::int64_t originMs);

    QByteArray begin() override;
    void appendRows(const HistoryTick *ticks, std::size_t count, QByteArray &out) override;
    QByteArray end(const Progress &) override { return {}; }

private:
    CsvRowFormat m_rows;
};
