// SPDX-License-Identifier: MIT
#include "portopening.h"

#include "module1.h"

namespace {

constexpr std::int16_t kReadTimeoutMs = 300;
constexpr double kDtrPauseMs = 100;
constexpr double kStartPauseMs = 2;

} // namespace

QByteArray settingsText(const QString &portText) {
    return (QStringLiteral("COM") + portText + QStringLiteral(":9600,N,8,1")).toLocal8Bit();
}

void openPortAndStartBoard(const QString &portText, const std::function<void()> &reportFailure,
                           const std::function<void()> &startTimer) {
    const QByteArray settings = settingsText(portText);
    if (Module1::OPENCOM(settings.constData()) == 0)
        reportFailure();

    Module1::TIMEOUTS(kReadTimeoutMs);
    Module1::TIMEINIT();

    // The DTR pulse: off, pause, on, pause.
    Module1::DTR(0);
    Module1::DELAY(kDtrPauseMs);
    Module1::DTR(1);
    Module1::DELAY(kDtrPauseMs);

    Module1::RTS(1);
    Module1::SENDBYTE(17);
    Module1::SENDBYTE(1);
    Module1::DELAY(kStartPauseMs);
    Module1::SENDBYTE(18);

    startTimer();
}
