// SPDX-License-Identifier: MIT
#pragma once

// The workbook's package once the library has written it: copied member by member into the
// workbook that is saved, each member as the library compressed it, except those given anew (the
// chart with its second axis). It tells each member's size, so that a member the library wrote
// short (its temporary files' write errors go unseen there) does not pass unnoticed.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <map>

struct RepackedWorkbook {
    QString error;                             // German; empty when the copy is whole
    std::map<QByteArray, std::uint64_t> sizes; // every member's uncompressed size, by its name
};

RepackedWorkbook repackWorkbook(QIODevice &from, QIODevice &to,
                                const std::map<QByteArray, QByteArray> &replaced);
