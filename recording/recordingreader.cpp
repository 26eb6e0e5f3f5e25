// SPDX-License-Identifier: MIT
#include "recordingreader.h"

#include "historycsv.h"
#include "readablefile.h"
#include "rowreader.h"
#include "shown.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace {

// Far longer than any row the panel writes (about 110 bytes); a longer line is no row. A line
// is taken with its line end, so its text has a byte less.
constexpr qsizetype kLongestLine = 4096;
constexpr qsizetype kChunk = 1 << 20;
constexpr char16_t kByteOrderMark = 0xFEFF;

QString shownPath(const QString &path) {
    return safetext::shown(QDir::toNativeSeparators(path), safetext::kShownPath);
}

QString doesNotFit(const QString &path, int line, const QString &why) {
    return QStringLiteral("„%1“ lässt sich nicht als Aufzeichnung öffnen: Zeile %2 passt nicht "
                          "(%3).")
        .arg(shownPath(path))
        .arg(line)
        .arg(why);
}

QString unreadable(const QString &path, const QString &why) {
    return QStringLiteral("„%1“ lässt sich nicht lesen (%2).").arg(shownPath(path), why);
}

// The file's bytes up to the size it had when opened, a line at a time, read in large chunks.
class Lines {
public:
    Lines(QFile &file, qint64 size, RecordingReadControl &control)
        : m_file(file), m_left(size), m_control(control) {}

    // The next line with its line end, if it has one (`ended`), of at most kLongestLine bytes;
    // empty at the file's end.
    QByteArrayView next(bool &ended) {
        for (;;) {
            const qsizetype available = m_buffer.size() - m_at;
            const qsizetype look = std::min(available, kLongestLine);
            const char *start = m_buffer.constData() + m_at;
            if (const void *newline = std::memchr(start, '\n', std::size_t(look))) {
                const qsizetype length = static_cast<const char *>(newline) - start + 1;
                m_at += length;
                ended = true;
                return {start, length};
            }
            if (look == kLongestLine || (m_left == 0 && available > 0) || !fill()) {
                m_at += look;
                ended = false;
                return {start, look};
            }
        }
    }
    // Whether every byte after the last line taken is zero.
    bool onlyZerosLeft() {
        do {
            const char *rest = m_buffer.constData() + m_at;
            if (std::any_of(rest, m_buffer.constData() + m_buffer.size(), [](char c) { return c; }))
                return false;
            m_at = m_buffer.size();
        } while (fill());
        return true;
    }
    bool atEnd() const { return m_at == m_buffer.size() && m_left == 0; }
    bool failed() const { return m_failed; }

private:
    // More of the file behind what is left in the buffer; false at its end, on a failure, or
    // when the read is cancelled.
    bool fill() {
        if (m_left == 0 || m_failed || m_control.cancel.load(std::memory_order_relaxed))
            return false;
        m_buffer.remove(0, m_at);
        m_at = 0;
        const qsizetype kept = m_buffer.size();
        m_buffer.resize(kept + qsizetype(std::min<qint64>(kChunk, m_left)));
        const qint64 n = m_file.read(m_buffer.data() + kept, m_buffer.size() - kept);
        m_buffer.resize(kept + std::max<qint64>(n, 0));
        if (n < 0)
            m_failed = true;
        // A file cut shorter meanwhile ends where it ends now.
        m_left = n <= 0 ? 0 : m_left - n;
        m_control.bytesRead.fetch_add(std::max<qint64>(n, 0), std::memory_order_relaxed);
        return n > 0;
    }

    QFile &m_file;
    qint64 m_left;
    RecordingReadControl &m_control;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_failed = false;
};

} // namespace

RecordingFile readRecordingFile(const QString &path, const QTimeZone &zone) {
    RecordingReadControl control;
    return readRecordingFile(path, zone, control);
}

RecordingFile readRecordingFile(const QString &path, const QTimeZone &zone,
                                RecordingReadControl &control) {
    RecordingFile read;
    QFile file;
    qint64 size = 0;
    QString why;
    bool notAFile = false;
    if (!readablefile::openRegular(file, path, &size, &why, &notAFile)) {
        read.error = notAFile ? QStringLiteral("„%1“ lässt sich nicht als Aufzeichnung öffnen: "
                                               "%2.")
                                    .arg(shownPath(path), why)
                              : unreadable(path, why);
        return read;
    }
    control.bytesTotal = size;
    auto fail = [&read, &path, &control](int line, const QString &why) {
        read = RecordingFile();
        // A read cut short by its cancel ends in what looks like a misfit.
        if (control.cancel)
            read.cancelled = true;
        else
            read.error = doesNotFit(path, line, why);
        return read;
    };
    Lines lines(file, size, control);
    RowReader rows(zone);
    const QString columns = historycsv::columnLine();
    int number = 0;
    int emptyLine = 0; // the first of empty lines seen last: only the file's end may follow them
    bool columnsSeen = false;
    for (;;) {
        bool ended = false;
        const QByteArrayView line = lines.next(ended);
        if (line.isEmpty())
            break;
        ++number;
        HistoryTick tick;
        // A row as the panel writes it: the checks below, without the detour through text.
        if (columnsSeen && ended && !emptyLine &&
            rows.read(line.chopped(line.endsWith("\r\n") ? 2 : 1), tick)) {
            if (!read.store.empty() && tick.sessionMs < read.store.ticks().back().sessionMs)
                return fail(number,
                            QStringLiteral("ihre Sekunden liegen vor denen der Zeile davor"));
            read.store.append(tick);
            continue;
        }
        QByteArray bytes = line.toByteArray();
        bool zeros = false;
        if (ended) {
            bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
        } else {
            // The file's last line: a row cut off, perhaps followed by zeros.
            const qsizetype zero = bytes.indexOf('\0');
            const bool zerosToItsEnd = zero >= 0 && std::all_of(bytes.begin() + zero, bytes.end(),
                                                                [](char c) { return !c; });
            if (!lines.atEnd() && !(zerosToItsEnd && lines.onlyZerosLeft()))
                return fail(number, QStringLiteral("länger als jede Zeile einer Aufzeichnung"));
            zeros = zero >= 0;
            if (zeros)
                bytes.truncate(zero);
            if (bytes.endsWith('\r')) // a whole row, cut off in its line end
                bytes.chop(1);
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        if (utf8.hasError() && ended)
            return fail(number, QStringLiteral("sie ist kein Text in UTF-8"));
        if (!columnsSeen) {
            if (text.startsWith(QChar(kByteOrderMark)))
                text.remove(0, 1);
            if (text != columns) {
                if (!ended && columns.startsWith(text))
                    break; // cut off within the column names
                return fail(number,
                            QStringLiteral("erwartet sind die Spaltennamen einer Aufzeichnung"));
            }
            columnsSeen = true;
            continue;
        }
        if (text.isEmpty()) {
            read.cutShort = read.cutShort || zeros;
            if (!emptyLine && ended)
                emptyLine = number;
            continue;
        }
        if (emptyLine)
            return fail(emptyLine, QStringLiteral("sie ist leer"));
        const historycsv::ReadRow row = historycsv::readRow(text, zone);
        if (!row.misfit.isEmpty()) {
            if (ended)
                return fail(number, row.misfit);
            read.cutShort = true; // the row being written when the file ended
            break;
        }
        if (!read.store.empty() && row.tick.sessionMs < read.store.ticks().back().sessionMs)
            return fail(number, QStringLiteral("ihre Sekunden liegen vor denen der Zeile davor"));
        read.store.append(row.tick);
        rows.learn(row.tick);
        read.cutShort = read.cutShort || zeros;
    }
    if (control.cancel) {
        read = RecordingFile();
        read.cancelled = true;
    } else if (lines.failed()) {
        read.store = HistoryStore();
        read.error = unreadable(path, file.errorString());
    } else if (read.store.empty()) {
        read.error = QStringLiteral("„%1“ enthält keine Messwerte: die Aufzeichnung endet vor "
                                    "ihrem ersten Takt.")
                         .arg(shownPath(path));
    }
    return read;
}
