// SPDX-License-Identifier: MIT
#include "picturesaveformat.h"

#include <QBuffer>

// Encodes the whole picture in memory and returns its bytes; a failure shows only through error().
QByteArray PictureSaveFormat::begin() {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !m_picture.save(&buffer, "PNG"))
        m_error = QStringLiteral("Das Bild lässt sich nicht als PNG schreiben.");
    return png;
}
