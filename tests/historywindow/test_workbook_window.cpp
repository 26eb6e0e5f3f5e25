// SPDX-License-Identifier: MIT
// The workbook from the history's windows, in real windows under Xvfb: "Daten speichern…"
// writes CSV or a workbook as the name's ending or the dialog's filter says; a recording that
// has ended, from its line in the "Verlauf" window of the whole panel against tiny13-sim, and
// one opened again, from its replay window, saved "Als Arbeitsmappe speichern…" and read by
// openpyxl cell by cell as the recording's own rows.
#include "endedrecording.h"
#include "filedialogs.h"
#include "historycontroller.h"
#include "historycsv.h"
#include "historywindow.h"
#include "panelonsim.h"
#include "recording.h"
#include "recordingopener.h"
#include "recordingwindow.h"
#include "savekind.h"
#include "workbookticks.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3"); // Debian's, with its openpyxl

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
}

// The workbook against the CSV of the same rows, as tests/workbook/workbook_clients.py reads
// both; empty when they agree.
QString workbookDiffers(const QString &csv, const QString &xlsx, const QString &pc,
                        const QString &port) {
    QProcess check;
    check.start(kPython,
                {QStringLiteral(TINY13_WORKBOOK_CHECKS), csv, xlsx, QString::number(1'048'576),
                 QStringLiteral("--pc"), pc, QStringLiteral("--port"), port});
    if (!check.waitForFinished(120'000))
        return QStringLiteral("openpyxl took too long");
    if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
        return QString();
    return QString::fromUtf8(check.readAllStandardError() + check.readAllStandardOutput());
}

bool hasOpenpyxl() {
    return QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) ==
           0;
}

} // namespace

class TestWorkbookWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void theDialogChoosesTheKind_data();
    void theDialogChoosesTheKind();
    void aRecordingThatEnded();
    void aRecordingOpenedAgain();
};

// The name's ending decides, in any case; a name without one takes the filter's kind and its
// ending; "Alle Dateien" with no known ending is CSV, under the name as typed.
void TestWorkbookWindow::theDialogChoosesTheKind_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("workbook");
    const QString all = QStringLiteral("Alle Dateien (*)");
    QTest::newRow("CSV, no ending") << kCsvFilter << "messung"
                                    << "messung.csv" << false;
    QTest::newRow("workbook, no ending") << kWorkbookFilter << "messung"
                                         << "messung.xlsx" << true;
    QTest::newRow("workbook, .csv typed") << kWorkbookFilter << "messung.csv"
                                          << "messung.csv" << false;
    QTest::newRow("CSV, .xlsx typed") << kCsvFilter << "messung.xlsx"
                                      << "messung.xlsx" << true;
    QTest::newRow("CSV, .XLSX typed") << kCsvFilter << "Messung.XLSX"
                                      << "Messung.XLSX" << true;
    QTest::newRow("workbook, another ending") << kWorkbookFilter << "messung.daten"
                                              << "messung.daten" << true;
    QTest::newRow("all files, .xlsx typed") << all << "messung.xlsx"
                                            << "messung.xlsx" << true;
    QTest::newRow("all files, no ending") << all << "messung"
                                          << "messung" << false;
}

void TestWorkbookWindow::theDialogChoosesTheKind() {
    QFETCH(QString, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(bool, workbook);
    HistoryStore store;
    for (int i = 0; i < 40; ++i)
        store.append(workbookTick(i));
    HistoryWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTemporaryDir dir;
    answerFileDialog(dir.filePath(typed), filter);
    // Returns once the save has ended.
    window.findChild<QPushButton *>(QStringLiteral("saveData"))->click();
    QCOMPARE(filesIn(dir), QStringList{saved});
    const QByteArray bytes = contents(dir.filePath(saved));
    if (workbook)
        QVERIFY2(bytes.startsWith("PK\x03\x04") && bytes.contains("xl/worksheets/sheet1.xml"),
                 bytes.left(40).toHex().constData());
    else
        QVERIFY2(bytes.startsWith(historycsv::fileStart()), bytes.left(40).constData());
}

// Recorded by the panel, ended: where the badge stood, the file and "Als Arbeitsmappe
// speichern…", which saves the file's rows beside it with this PC and the port in the facts.
// A name that is the recording itself is refused; the next recording takes the line away.
void TestWorkbookWindow::aRecordingThatEnded() {
    if (!hasOpenpyxl())
        QSKIP("needs python3-openpyxl (scripts/deps test installs it)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gruppe2.csv"));
    PanelOnSim panel;
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showLiveHistory());
    HistoryWindow *window = history->window();
    auto *ended = window->findChild<EndedRecording *>(QStringLiteral("endedRecording"));
    QVERIFY(ended);
    QCOMPARE(ended->text(), QString());

    QVERIFY(history->startRecording(path));
    const std::size_t from = history->store().size();
    QVERIFY(panel.waitForTicks(from + 4, 15000));
    QCOMPARE(ended->text(), QString()); // not while it runs
    history->stopRecording();
    // With the rows the file holds, once the last have reached it.
    const auto saying = [&] {
        return QStringLiteral("Aufzeichnung beendet: Gruppe2.csv, %1 Zeilen, in %2")
            .arg(contents(path).count("\r\n") - 1)
            .arg(QDir::toNativeSeparators(dir.path()));
    };
    QVERIFY2(QTest::qWaitFor([&] { return ended->text() == saying(); }, 5000),
             qPrintable(ended->text()));
    const QByteArray recorded = contents(path);

    auto *button = ended->findChild<QPushButton *>(QStringLiteral("endedRecordingWorkbook"));
    QVERIFY(button && button->isVisible());
    {
        // Its own name, its replacing confirmed in the dialog: refused, the recording as it was.
        QStringList said;
        whenOpen([&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return false;
            said << box->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                yes->click(); // the file dialog's own question
                return false;
            }
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        answerFileDialog(path);
        button->click();
        QVERIFY(QTest::qWaitFor([&] { return said.size() == 2; }, 5000));
        QVERIFY2(said.back().contains(kReplacesSource), qPrintable(said.join(" | ")));
        QCOMPARE(contents(path), recorded);
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("Gruppe2.csv")});
    }
    // No ending typed: the workbook's.
    answerFileDialog(dir.filePath(QStringLiteral("Gruppe2 Mappe")));
    button->click();
    const QString workbook = dir.filePath(QStringLiteral("Gruppe2 Mappe.xlsx"));
    QCOMPARE(filesIn(dir),
             (QStringList{QStringLiteral("Gruppe2 Mappe.xlsx"), QStringLiteral("Gruppe2.csv")}));
    const QString differs =
        workbookDiffers(path, workbook, QSysInfo::machineHostName(), QStringLiteral("COM3"));
    QVERIFY2(differs.isEmpty(), qPrintable(differs));

    QVERIFY(history->startRecording(dir.filePath(QStringLiteral("Gruppe3.csv"))));
    QCOMPARE(ended->text(), QString());
    history->stopRecording();
}

// A recording opened again: "Als Arbeitsmappe speichern…" in its window, beside the file under
// its name; this PC and the port are not known there.
void TestWorkbookWindow::aRecordingOpenedAgain() {
    if (!hasOpenpyxl())
        QSKIP("needs python3-openpyxl (scripts/deps test installs it)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Versuch 4.csv"));
    Recording recording;
    // Begun a tick before its first row, as a recording is: that row's seconds are 1,100.
    QVERIFY(recording.start(path, workbookTick(0).sessionMs - 1100));
    for (int i = 0; i < 300; ++i)
        QVERIFY(recording.append(workbookTick(i)));
    recording.stop();
    RecordingOpener opener;
    QSignalSpy opened(&opener, &RecordingOpener::opened);
    opener.open(path, nullptr);
    QVERIFY(opened.wait(10'000));
    auto *window = dynamic_cast<RecordingWindow *>(opener.windows().front());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *button = window->findChild<QPushButton *>(QStringLiteral("saveWorkbook"));
    QVERIFY(button);
    QCOMPARE(button->text(), kSaveWorkbook);
    // The name the dialog suggests, taken as it is.
    whenOpen([] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        return true;
    });
    button->click();
    const QString workbook = dir.filePath(QStringLiteral("Versuch 4.xlsx"));
    QCOMPARE(filesIn(dir),
             (QStringList{QStringLiteral("Versuch 4.csv"), QStringLiteral("Versuch 4.xlsx")}));
    const QString unknown = QStringLiteral("nicht bekannt");
    const QString differs = workbookDiffers(path, workbook, unknown, unknown);
    QVERIFY2(differs.isEmpty(), qPrintable(differs));
}

QTEST_MAIN(TestWorkbookWindow)
#include "test_workbook_window.moc"
