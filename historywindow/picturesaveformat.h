// SPDX-License-Identifier: MIT
#pragma once

// "Bild speichern…" as a save format: the chart's picture, drawn on the window thread where
// the chart lives, encoded as PNG on the save's worker and written there like a session's data,
// whole or not at all, so that no disk holds up the window.

#include "saveformat.h"

#include <QImage>

class PictureSaveFormat : public SaveFormat {
public:
    explicit PictureSaveFormat(QImage picture) : m_picture(std::move(picture)) {}

    QByteArray begin() override;
    void appendRows(const HistoryTick *, std::size_t, QByteArray &) override {}
    QByteArray end(const Progress &) override { return {}; }
    QString error() const override { return m_error; }

private:
    QImage m_picture;
    QString m_error;
};
