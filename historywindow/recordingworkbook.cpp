// SPDX-License-Identifier: MIT
#include "recordingworkbook.h"

#include "historysaving.h"
#include "recordingreading.h"
#include "savekind.h"
#include "savingprogress.h"

namespace {

// Reading a recording takes a twentieth of the time a workbook of it does.
constexpr double kReadingShare = 0.05;

} // namespace

bool saveRecordingWorkbook(const QString &recording, const QString &workbook,
                           const WorkbookFacts &facts, QWidget *over, QString *error) {
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (replacesSource(workbook, recording))
        return refuse(kReplacesSource);
    SavingProgress progress(over, kSaveWorkbook);
    RecordingReading reading(recording);
    if (!progress.read(reading, kReadingShare))
        return refuse(QString());
    const RecordingFile file = reading.take();
    if (!file.error.isEmpty())
        return refuse(file.error);
    HistorySaving saving(file.store, workbook, nullptr, WorkbookFormat::maker(facts));
    saving.setOriginMs(0); // the seconds as the file counts them
    return progress.save(saving, error);
}
