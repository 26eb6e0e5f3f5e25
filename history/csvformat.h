// SPDX-License-Identifier: MIT
#pragma once

// A session saved as the recording's CSV file (historycsv), written row by row as it comes.

#include "sessionformat.h"

#include <QTimeZone>

class CsvFormat : public SessionFormat {
public:
    explicit CsvFormat(const QTimeZone &zone = QTimeZone::systemTimeZone());
    QString begin(QIODevice &file, std::size_t ticks, std::int64_t originMs) override;
    QString write(QIODevice &file, std::span<const HistoryTick> chunk) override;
    QString end(QIODevice &file) override;

private:
    QTimeZone m_zone;
    std::int64_t m_originMs = 0;
};
