// SPDX-License-Identifier: MIT
// Writes one session as the panel saves it, for the real clients to read: session.csv and
// session.xlsx of the same ticks, and the session recorded (recording.csv, by the recording's
// own writer) and read back from that file into recording.xlsx, each through the saving's
// worker. Usage: workbook_probe FOLDER TICKS [SHEET_ROWS]
#include "historysaving.h"
#include "recording.h"
#include "recordingreader.h"
#include "workbookformat.h"
#include "workbookticks.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <cstdio>
#include <memory>

namespace {

bool save(const HistoryStore &store, const QString &path, HistorySaving::FormatMaker format = {}) {
    HistorySaving saving(store, path, nullptr, std::move(format));
    QEventLoop loop;
    bool saved = false;
    QObject::connect(&saving, &HistorySaving::finished, &loop, [&](bool ok, const QString &error) {
        saved = ok;
        if (!ok)
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        loop.quit();
    });
    saving.start();
    loop.exec();
    return saved;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: workbook_probe FOLDER TICKS [SHEET_ROWS]\n");
        return 2;
    }
    const QDir folder(args[1]);
    const int ticks = args[2].toInt();
    const int sheetRows = args.size() > 3 ? args[3].toInt() : WorkbookFormat::kSheetRows;
    const WorkbookFacts facts{QStringLiteral("PC-Labor-3"), QStringLiteral("COM3")};
    const QTimeZone zone = QTimeZone::systemTimeZone();

    HistoryStore store;
    for (int i = 0; i < ticks; ++i)
        store.append(workbookTick(i));
    const auto workbook = [&](std::int64_t originMs, std::size_t n) {
        return std::make_unique<WorkbookFormat>(originMs, n, facts, zone, sheetRows);
    };
    if (!save(store, folder.filePath("session.csv")) ||
        !save(store, folder.filePath("session.xlsx"), workbook))
        return 1;

    const QString recorded = folder.filePath("recording.csv");
    Recording recording;
    if (!recording.start(recorded, store.empty() ? 0 : store.ticks().front().sessionMs))
        return std::fprintf(stderr, "%s\n", qPrintable(recording.error())), 1;
    for (const HistoryTick &t : store.ticks())
        if (!recording.append(t))
            return std::fprintf(stderr, "%s\n", qPrintable(recording.error())), 1;
    recording.stop();
    const RecordingFile read = readRecordingFile(recorded);
    if (!read.error.isEmpty())
        return std::fprintf(stderr, "%s\n", qPrintable(read.error)), 1;
    return save(read.store, folder.filePath("recording.xlsx"), workbook) ? 0 : 1;
}
