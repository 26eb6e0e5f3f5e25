// SPDX-License-Identifier: MIT
#pragma once

// "Open COM": the settings text from the port number box, the opening sequence, and the reason
// shown when the port does not open.

#include <QByteArray>
#include <QString>

#include <functional>

// "COM" + the port number box's text, untouched + ":9600,N,8,1", in narrow characters (the
// local 8-bit encoding: UTF-8 on Linux, the ANSI code page on Windows).
QByteArray settingsText(const QString &portText);
// Whether that text reaches the library whole: no NUL in it, and nothing lost in the narrowing.
bool narrowsWhole(const QString &portText);

// Why the port of `portText` did not open, for the user, after openPortAndStartBoard reported
// the failure: a text that does not narrow whole, else what the library said (may be empty).
QString whyNotOpened(const QString &portText);

// Opens the port, pulses DTR, starts the board (board::start), and last calls startTimer. A text
// that does not narrow whole is a port that does not open (CLOSECOM instead of OPENCOM). A port
// that does not open calls reportFailure (which may run a modal loop) and the sequence goes on all
// the same.
void openPortAndStartBoard(const QString &portText, const std::function<void()> &reportFailure,
                           const std::function<void()> &startTimer);
