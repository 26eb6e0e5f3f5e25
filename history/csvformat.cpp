// SPDX-License-Identifier: MIT
#include "csvformat.h"

#include "historycsv.h"

#include <QByteArray>

// Writes a session as CSV in three steps: begin() writes the file's start and keeps the origin
// that write() needs for its rows, so it must come first; end() adds nothing. An empty string
// means success, otherwise the device's error text.
CsvFormat::CsvFormat(const QTimeZone &zone) : m_zone(zone) {}

QString CsvFormat::begin(QIODevice &file, std::size_t, std::int64_t originMs) {
    m_originMs = originMs;
    const QByteArray start = historycsv::fileStart();
    return file.write(start) == start.size() ? QString() : file.errorString();
}

QString CsvFormat::write(QIODevice &file, std::span<const HistoryTick> chunk) {
    QByteArray text;
    text.reserve(qsizetype(chunk.size() * 96));
    for (const HistoryTick &t : chunk)
        text += historycsv::row(t, m_originMs, m_zone);
    return file.write(text) == text.size() ? QString() : file.errorString();
}

QString CsvFormat::end(QIODevice &) {
    return QString();
}
