// SPDX-License-Identifier: MIT
#pragma once

// A span of time as the titles name it: "22.12.2026, 10:31:16 bis 10:33:16", or with both
// dates when it passes midnight ("22.12.2026 23:59:00 bis 23.12.2026 00:01:00").

#include <QDateTime>
#include <QString>

QString timeSpanText(const QDateTime &from, const QDateTime &to);
