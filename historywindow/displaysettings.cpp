// SPDX-License-Identifier: MIT
#include "displaysettings.h"

#include <QSettings>
#include <QThreadPool>

#include <memory>

namespace {

// Reads the setting on the caller's thread and hands writes to a pool of one thread, which
// waitForWrites can wait on. Each access makes its own QSettings, so no such object is shared
// between the threads.
const QString kLargeDisplay = QStringLiteral("Verlauf/GrosseDarstellung");

std::unique_ptr<QSettings> settings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(DisplaySettings::kOrganization),
                                       QString::fromLatin1(DisplaySettings::kApplication));
}

// Never destroyed: at the program's end nothing waits for a write the disk holds up.
QThreadPool &writer() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        // With a second thread, two quick toggles could reach the file in the wrong order.
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

bool DisplaySettings::largeDisplay() {
    return settings()->value(kLargeDisplay, false).toBool();
}

void DisplaySettings::setLargeDisplay(bool large) {
    writer().start([large] {
        const auto s = settings();
        s->setValue(kLargeDisplay, large);
        // Written out inside the task, so waitForDone covers the disk too.
        s->sync();
    });
}

bool DisplaySettings::waitForWrites(int ms) {
    return writer().waitForDone(ms);
}

QString DisplaySettings::location() {
    return settings()->fileName();
}
