// SPDX-License-Identifier: MIT
#include "recordingreader.h"

#include "historycsv.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Far longer than any row the panel writes (about 110 bytes); a longer line is no row.
constexpr qint64 kLongestLine = 4096;
constexpr char16_t kByteOrderMark = 0xFEFF;

QString doesNotFit(const QString &path, int line, const QString &why) {
    return QStringLiteral("„%1“ lässt sich nicht als Aufzeichnung öffnen: Zeile %2 passt nicht "
                          "(%3).")
        .arg(QDir::toNativeSeparators(path))
        .arg(line)
        .arg(why);
}

// Whether the file goes on with zero bytes only, from `line`'s first zero to its end: what a
// file system leaves where a power cut came before the data reached the disk.
bool onlyZerosToTheEnd(QFile &file, const QByteArray &line) {
    const qsizetype zero = line.indexOf('\0');
    if (zero < 0 || std::any_of(line.begin() + zero, line.end(), [](char c) { return c != 0; }))
        return false;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 16);
        if (chunk.isEmpty() || std::any_of(chunk.begin(), chunk.end(), [](char c) { return c; }))
            return false;
    }
    return true;
}

} // namespace

RecordingFile readRecordingFile(const QString &path, const QTimeZone &zone) {
    RecordingFile read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.error = QStringLiteral("„%1“ lässt sich nicht lesen (%2).")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return read;
    }
    auto fail = [&read, &path](int line, const QString &why) {
        read.store = HistoryStore();
        read.error = doesNotFit(path, line, why);
        return read;
    };
    const QString columns = historycsv::columnLine();
    int number = 0;
    int emptyLine = 0; // the first of empty lines seen last: only the file's end may follow them
    bool columnsSeen = false;
    for (;;) {
        QByteArray bytes = file.readLine(kLongestLine + 1);
        if (bytes.isEmpty())
            break;
        ++number;
        const bool ended = bytes.endsWith('\n');
        bool zeros = false;
        if (ended) {
            bytes.chop(bytes.endsWith("\r\n") ? 2 : 1);
        } else {
            // The file's last line: a row cut off, perhaps followed by zeros.
            if (!file.atEnd() && !onlyZerosToTheEnd(file, bytes))
                return fail(number, QStringLiteral("länger als jede Zeile einer Aufzeichnung"));
            const qsizetype zero = bytes.indexOf('\0');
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
        read.cutShort = read.cutShort || zeros;
    }
    if (file.error() != QFileDevice::NoError) {
        read.store = HistoryStore();
        read.error = QStringLiteral("„%1“ lässt sich nicht lesen (%2).")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
    } else if (read.store.empty()) {
        read.error = QStringLiteral("„%1“ enthält keine Messwerte: die Aufzeichnung endet vor "
                                    "ihrem ersten Takt.")
                         .arg(QDir::toNativeSeparators(path));
    }
    return read;
}
