// SPDX-License-Identifier: MIT
#pragma once

// What the box "Schnittstelle nicht verfügbar" says beneath its text when a port did not open:
// first, in plain German, what happened and what to do; then, as its details, the technical
// line in English (for searching and for bug reports), as standard error has it.

#include <QString>

struct PortFailure {
    QString plain;     // one or two German sentences
    QString technical; // the library's line (LASTERROR), or the panel's own; may be empty
};

// After openPortAndStartBoard reported the failure for `portText`: from the kind the library
// names (LASTREASON), or the panel's own finding.
PortFailure explainPortFailure(const QString &portText);

// The German sentences for a failure of `kind` (a LASTREASON word, its detail after a blank;
// empty for a library that names none; Module1::kNoLibrary) with `portText` typed.
QString plainReason(const QString &portText, const QString &kind);
