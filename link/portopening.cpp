// SPDX-License-Identifier: MIT
#include "portopening.h"

#include "boardcommands.h"
#include "module1.h"
#include "safetext.h"

#include <cstdio>

namespace {

constexpr std::int16_t kReadTimeoutMs = 300;
constexpr double kDtrPauseMs = 100;

QString fullSettings(const QString &portText) {
    return QStringLiteral("COM") + portText + QStringLiteral(":9600,N,8,1");
}

} // namespace

QByteArray settingsText(const QString &portText) {
    return fullSettings(portText).toLocal8Bit();
}

bool narrowsWhole(const QString &portText) {
    const QByteArray narrow = settingsText(portText);
    return !narrow.contains('\0') && QString::fromLocal8Bit(narrow) == fullSettings(portText);
}

QString whyNotOpened(const QString &portText) {
    if (!narrowsWhole(portText)) {
        const std::string shown = safetext::quoted(portText.toStdString());
        return QStringLiteral("%1 holds characters that cannot be passed to the serial library; "
                              "type the port number in digits, such as 3.")
            .arg(QString::fromStdString(shown));
    }
    return Module1::openFailureReason();
}

void openPortAndStartBoard(const QString &portText, const std::function<void()> &reportFailure,
                           const std::function<void()> &startTimer) {
    // The line settings are fixed: a text that does not reach the library whole (a pasted NUL
    // would end it early and leave the typed rest to choose baud and framing) names no port.
    // It fails as an open does, closing a port that was open.
    if (!narrowsWhole(portText)) {
        Module1::CLOSECOM();
        // As the library says its reasons.
        std::fprintf(stderr, "tiny13-panel: %s\n", whyNotOpened(portText).toUtf8().constData());
        reportFailure();
    } else if (Module1::OPENCOM(settingsText(portText).constData()) == 0) {
        reportFailure();
    }

    Module1::TIMEOUTS(kReadTimeoutMs);
    Module1::TIMEINIT();

    // The DTR pulse: off, pause, on, pause.
    Module1::DTR(0);
    Module1::DELAY(kDtrPauseMs);
    Module1::DTR(1);
    Module1::DELAY(kDtrPauseMs);

    board::start();

    startTimer();
}
