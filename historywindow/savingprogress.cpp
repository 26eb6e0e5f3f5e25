// SPDX-License-Identifier: MIT
#include "savingprogress.h"

#include "historysaving.h"
#include "recordingreading.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Runs a save's steps behind one progress bar: each wires up its worker, starts it and blocks in a
// local event loop. m_from carries the bar's position from read() into save(), so reading has to
// come first.
constexpr int kSteps = 1000;

} // namespace

SavingProgress::SavingProgress(QWidget *over, const QString &title)
    : m_dialog(QStringLiteral("Die Daten werden gespeichert…"), QStringLiteral("Abbrechen"), 0,
               kSteps, over) {
    m_dialog.setObjectName(QStringLiteral("savingData"));
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(500);
    // Reaching the maximum would otherwise reset and hide the dialog, even if read() got there
    // with a share of 1.
    m_dialog.setAutoReset(false);
    m_dialog.setAutoClose(false);
    m_dialog.setValue(0);
}

bool SavingProgress::read(RecordingReading &reading, double share) {
    m_dialog.setLabelText(QStringLiteral("Die Aufzeichnung wird gelesen…"));
    // From 0 with a share of 0.5 this is 500, so a reading half done shows 250.
    const int upTo = m_from + int((kSteps - m_from) * share);
    QEventLoop loop;
    bool done = false;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &m_dialog, [&] {
        m_dialog.setValue(m_from + int((upTo - m_from) * reading.progress()));
    });
    QObject::connect(&reading, &RecordingReading::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // Cancelling quits the loop at once, without waiting for finished(), so `done` stays false.
    QObject::connect(&m_dialog, &QProgressDialog::canceled, &loop, [&] {
        reading.cancel();
        loop.quit();
    });
    ticker.start(100ms);
    reading.start();
    loop.exec();
    m_from = upTo;
    m_dialog.setValue(m_from);
    return done;
}

bool SavingProgress::save(HistorySaving &saving, QString *error, const QString &label) {
    m_dialog.setLabelText(label);
    QEventLoop loop;
    bool saved = false;
    QString why;
    const int from = m_from;
    // `from` is captured by value because this connection hangs on m_dialog, which outlives the
    // call. Multiplying before dividing keeps the fraction: from 500, 30 of 120 gives 500 + 30 *
    // 500 / 120 = 625.
    QObject::connect(&saving, &HistorySaving::progressed, &m_dialog,
                     [this, from](std::size_t done, std::size_t total) {
                         m_dialog.setValue(
                             total ? from + int(done * std::size_t(kSteps - from) / total)
                                   : kSteps);
                     });
    // Unlike in read(), cancelling does not quit the loop: only finished() does, and it brings the
    // result.
    QObject::connect(&m_dialog, &QProgressDialog::canceled, &saving, &HistorySaving::cancel);
    QObject::connect(&saving, &HistorySaving::finished, &loop, [&](bool ok, const QString &e) {
        saved = ok;
        why = e;
        loop.quit();
    });
    saving.start();
    loop.exec();
    if (!saved && error)
        *error = why;
    return saved;
}
