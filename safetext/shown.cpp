// SPDX-License-Identifier: MIT
#include "shown.h"

#include "safetext.h"

namespace safetext {

// Passes the text through oneLine as UTF-8, held in a local array that outlives the view.
QString shown(QStringView text, std::size_t limit) {
    const QByteArray utf8 = text.toUtf8();
    return QString::fromStdString(oneLine(std::string_view(utf8.constData(), utf8.size()), limit));
}

} // namespace safetext
