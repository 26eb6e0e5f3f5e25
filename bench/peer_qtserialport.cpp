// SPDX-License-Identifier: MIT
// A tick as a Qt Serial Port user would write it, in its blocking style: the same exchanges
// as the panel's tick. A benchmark baseline only. Usage: peer_qtserialport DEVICE TICKS;
// output as tick_runner's.
#include "clocks.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <cstdio>

namespace {

QByteArray exchange(QSerialPort &port, bool rts, char command, int replyBytes) {
    port.setRequestToSend(rts);
    port.write(&command, 1);
    port.waitForBytesWritten(1000);
    QByteArray reply;
    while (reply.size() < replyBytes) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(300))
            break;
        reply += port.read(replyBytes - reply.size());
    }
    return reply;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        std::fprintf(stderr, "peer_qtserialport: %s\n", qPrintable(port.errorString()));
        return 1;
    }
    const int ticks = std::atoi(argv[2]);
    const double cpu0 = cpuSeconds();
    for (int i = 0; i < ticks; ++i) {
        const double start = steadyMs();
        port.clear(QSerialPort::Input);
        exchange(port, true, 56, 2);
        exchange(port, true, 57, 2);
        exchange(port, false, char(249), 3);
        const QByteArray f = exchange(port, false, char(249), 3);
        const bool ok = f.size() == 3 && quint8(f[0]) * 256 + quint8(f[1]) == 1234;
        std::printf("%.4f %s\n", steadyMs() - start, ok ? "ok" : "bad");
    }
    std::printf("cpu %.6f\n", cpuSeconds() - cpu0);
    return 0;
}
