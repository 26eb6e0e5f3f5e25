// SPDX-License-Identifier: MIT
// A recording as the panel makes it, for the shell tests that give it a full, failing or
// watched disk: ROWS ticks into FILE, one every PERIOD_MS, each after a marker (a failing
// access() of "/recording-probe/tick", which strace shows in its place among the writes).
// Prints "recorded N" and exits 0, or "failed: REASON" (exit 1: the start; 2: a row).
// Usage: recording_probe FILE ROWS PERIOD_MS
// With --save, "Daten speichern…" of ROWS ticks into FILE instead: "saved" (exit 0) or
// "failed: REASON" (exit 2). Usage: recording_probe --save FILE ROWS
#include "backgroundrecording.h"
#include "historysaving.h"
#include "historystore.h"
#include "historyticks.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string_view>
#include <unistd.h>

namespace {

int save(QCoreApplication &app, const QString &path, int rows) {
    HistoryStore store;
    for (int i = 0; i < rows; ++i)
        store.append(sessionTick(i));
    HistorySaving saving(store, path);
    int status = 2;
    QObject::connect(&saving, &HistorySaving::finished, &app,
                     [&](bool saved, const QString &error) {
                         if (saved)
                             std::puts("saved");
                         else
                             std::printf("failed: %s\n", qPrintable(error));
                         status = saved ? 0 : 2;
                         app.quit();
                     });
    saving.start();
    app.exec();
    return status;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string_view(argv[1]) == "--save")
        return save(app, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc != 4) {
        std::fputs("usage: recording_probe FILE ROWS PERIOD_MS\n", stderr);
        return 64;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int rows = std::atoi(argv[2]);
    const int period = std::atoi(argv[3]);
    BackgroundRecording recording;
    int status = 0;
    QObject::connect(&recording, &BackgroundRecording::notStarted, &app,
                     [&](const QString &reason) {
                         std::printf("failed: %s\n", qPrintable(reason));
                         status = 1;
                         app.quit();
                     });
    recording.start(path, 0);
    QObject::connect(&recording, &BackgroundRecording::failed, &app, [&](const QString &reason) {
        std::printf("failed: %s\n", qPrintable(reason));
        status = 2;
        app.quit();
    });
    int made = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &app, [&] {
        if (made == rows) {
            ticks.stop();
            // The last row's failure, if any, comes back as failed() first.
            QTimer::singleShot(std::chrono::milliseconds(200), &app, &QCoreApplication::quit);
            return;
        }
        ::access("/recording-probe/tick", F_OK);
        recording.append(sessionTick(made++));
    });
    ticks.start(std::chrono::milliseconds(period));
    app.exec();
    const auto left = recording.finish(std::chrono::seconds(10));
    if (status == 0)
        std::printf("recorded %d%s\n", made, left.empty() ? "" : " (not all written)");
    return status;
}
