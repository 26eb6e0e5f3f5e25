// SPDX-License-Identifier: MIT
// A recording as the history window shows it, in the whole panel in-process against tiny13-sim
// (on Windows the board inside the library) on a real display: its mark, file and rows in the
// window and its title as the window system shows it, the main window untouched; and
// recordings opened again: the same readings at the same times, their lanes drawn, a file that
// is no recording refused with the line named.
#include "chartpicture.h"
#include "chartpixels.h"
#include "chartprobe.h"
#include "filedialogs.h"
#include "historychart.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "historycsv.h"
#include "historywindow.h"
#include "panelonsim.h"
#include "recordingbadge.h"
#include "recordingopener.h"
#include "recordingreader.h"
#include "recordingwindow.h"
#include "windowsystem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#define NOGDI // its Polyline is not the chart's
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

const QStringList kModelBoard{"--seed", "7"}; // the potentiometer, the RC filter on the PWM

QString badgeText(HistoryWindow *window) {
    auto *badge = window->findChild<RecordingBadge *>(QStringLiteral("recordingBadge"));
    return badge ? badge->text() : QStringLiteral("(no badge)");
}

// The names and kinds of every widget in `w`: what the main window holds.
QStringList widgetsOf(const QWidget *w) {
    QStringList names;
    for (const QWidget *c : w->findChildren<QWidget *>())
        names << QString::fromLatin1(c->metaObject()->className()) + QLatin1Char(':') +
                     c->objectName();
    names.sort();
    return names;
}

// Records `ticks` ticks into `path` with a PWM change halfway; the live history's ticks that
// went into the file.
std::vector<HistoryTick> recordSome(PanelOnSim &panel, const QString &path, std::size_t ticks) {
    HistoryController *history = panel.history;
    std::vector<HistoryTick> recorded;
    const auto connection = QObject::connect(history, &HistoryController::tickStored, [&] {
        if (history->recording())
            recorded.push_back(history->store().ticks().back());
    });
    if (!history->startRecording(path))
        return {};
    if (!QTest::qWaitFor([&] { return recorded.size() >= ticks / 2; }, 15000))
        return {};
    panel.pwm()->setValue(200);
    if (!QTest::qWaitFor([&] { return recorded.size() >= ticks; }, 15000))
        return {};
    history->stopRecording();
    QObject::disconnect(connection);
    // Ending returns at once; the rows queued before reach the file a moment later.
    const auto linesInFile = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? std::size_t(file.readAll().count("\r\n")) : 0;
    };
    if (!QTest::qWaitFor([&] { return linesInFile() == recorded.size() + 1; }, 5000))
        return {};
    return recorded;
}

} // namespace

class TestRecordingView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void theHistoryWindowShowsTheRecording();
    void aRecordingOpenedAgain();
    void aFileThatIsNoRecording();
    void aLargeRecordingReadWhileTicksGoOn();
    void aReadCancelled();
    void noFileButAFile_data();
    void noFileButAFile();
    void aNameTurnedRound();

private:
    QString largeRecording();
    QTemporaryDir m_large;
};

void TestRecordingView::theHistoryWindowShowsTheRecording() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gruppe3_Tiny13.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    const QString mainTitle = panel.form.windowTitle();
    const QStringList mainWidgets = widgetsOf(&panel.form);
    HistoryController *history = panel.history;
    QVERIFY(panel.showLiveHistory());
    HistoryWindow *window = history->window();
    QVERIFY(
        QTest::qWaitFor([&] { return windowsystem::hasTitle(window, QStringLiteral("Verlauf")); }));
    QCOMPARE(badgeText(window), QString());

    QVERIFY(history->startRecording(path));
    const QString title = QStringLiteral("Verlauf – ● Aufzeichnung: Gruppe3_Tiny13.csv");
    QCOMPARE(window->windowTitle(), title);
    QVERIFY2(QTest::qWaitFor([&] { return windowsystem::hasTitle(window, title); }, 5000),
             qPrintable(windowsystem::shownTitle(window)));
    auto *mark = window->findChild<QLabel *>(QStringLiteral("recordingMark"));
    QVERIFY(mark && mark->isVisible());
    const QColor red = mark->palette().color(QPalette::WindowText);
    QVERIFY(red.red() > 150 && red.green() < 60 && red.blue() < 60);

    // The rows it says are the rows in the file, as each reaches the disk.
    for (int rows = 1; rows <= 3; ++rows) {
        const QString want =
            QStringLiteral("Aufzeichnung läuft: Gruppe3_Tiny13.csv, %1 %2 geschrieben, in %3")
                .arg(rows)
                .arg(rows == 1 ? QStringLiteral("Zeile") : QStringLiteral("Zeilen"))
                .arg(QDir::toNativeSeparators(dir.path()));
        QVERIFY2(QTest::qWaitFor([&] { return badgeText(window) == want; }, 5000),
                 qPrintable(badgeText(window) + QStringLiteral(" | want ") + want));
        QCOMPARE(readRecordingFile(path).store.size(), std::size_t(rows));
    }

    // Ended: the mark and the name go.
    history->stopRecording();
    QCOMPARE(window->windowTitle(), QStringLiteral("Verlauf"));
    QCOMPARE(badgeText(window), QString());
    QVERIFY(!mark->isVisible());
    QVERIFY(QTest::qWaitFor(
        [&] { return !windowsystem::hasTitle(window, QStringLiteral("Aufzeichnung")); }, 5000));
    QVERIFY(windowsystem::hasTitle(window, QStringLiteral("Verlauf")));
    // A window opened while a recording runs shows it from the start.
    window->close();
    QVERIFY(history->startRecording(path));
    history->openHistory();
    QCOMPARE(history->window()->windowTitle(), title);
    history->stopRecording();

    // The main window is as it was: its title, its widgets.
    QCOMPARE(panel.form.windowTitle(), mainTitle);
    QCOMPARE(widgetsOf(&panel.form), mainWidgets);
}

void TestRecordingView::aRecordingOpenedAgain() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gruppe1.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    panel.pressOpenCom();
    QVERIFY(panel.waitForTicks(1));
    const std::vector<HistoryTick> recorded = recordSome(panel, path, 10);
    QCOMPARE(recorded.size(), std::size_t(10));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    // "Aufzeichnung öffnen…" in the history window, through the file dialog.
    QVERIFY(panel.showHistory());
    auto *button = history->window()->findChild<QPushButton *>(QStringLiteral("openRecording"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Aufzeichnung ö&ffnen…"));
    answerFileDialog(path);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().size() == 1; }, 5000));
    auto *opened = dynamic_cast<RecordingWindow *>(history->opener()->windows().front());
    QVERIFY(opened);
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    const ChartProbe *probe = ChartProbe::addTo(opened->chart());
    QCOMPARE(opened->windowTitle(), QStringLiteral("Aufzeichnung – Gruppe1.csv"));

    // The same readings at the same times: the wall clock, and the session's clock less the
    // moment the recording began.
    const HistoryStore &store = opened->store();
    QCOMPARE(store.size(), recorded.size());
    const std::int64_t origin = recorded.front().sessionMs - store.ticks().front().sessionMs;
    QVERIFY(origin > 0);
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const HistoryTick &got = store.ticks()[i];
        const HistoryTick &want = recorded[i];
        QCOMPARE(got.wallMs, want.wallMs);
        QCOMPARE(got.sessionMs + origin, want.sessionMs);
        for (Lane lane : {Lane::Adc2, Lane::Adc3, Lane::Freq})
            QCOMPARE(seriesValue(got, lane), seriesValue(want, lane));
        QCOMPARE(got.pwmSetting(), want.pwmSetting());
        QCOMPARE(got.sensitivity, want.sensitivity);
        QCOMPARE(got.arrived, want.arrived);
    }
    QCOMPARE(store.ticks().back().pwmSetting(), std::optional<int>(200));

    // Its lanes: the whole recording in view, a line across most of each lane's width.
    const TimeRange view = opened->chart()->view().visibleRange();
    QCOMPARE(view.fromMs, store.ticks().front().sessionMs);
    const QImage image = opened->chart()->grab().toImage();
    const QRectF plot = probe->plot();
    for (int lane = 0; lane < 3; ++lane) {
        const int columns = colouredColumns(image, probe->lane(lane));
        QVERIFY2(columns > plot.width() * 0.7,
                 qPrintable(QStringLiteral("lane %1: %2 columns of %3")
                                .arg(lane)
                                .arg(columns)
                                .arg(plot.width())));
    }
    // Its newest tick is the recording's end, not "now": no mark of it, which a live chart of
    // the same ticks draws.
    opened->chart()->view().setFinished(false);
    QVERIFY(opened->chart()->grab().toImage() != image);
    opened->chart()->view().setFinished(true);
    QCOMPARE(opened->chart()->grab().toImage(), image);
    // Zoom and the picture work there as in the live window.
    opened->chart()->setFocus();
    QTest::keyClick(opened->chart(), Qt::Key_Minus);
    QVERIFY(opened->chart()->view().visibleRange().toMs -
                opened->chart()->view().visibleRange().fromMs >
            view.toMs - view.fromMs);
    QString error;
    QVERIFY2(opened->saveImage(dir.filePath(QStringLiteral("g.png")), &error), qPrintable(error));

    // The live history goes on beside it; the file stays as it was.
    const std::size_t live = history->store().size();
    QVERIFY(panel.waitForTicks(live + 1));
    QCOMPARE(store.size(), recorded.size());
    opened->close();
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().isEmpty(); }, 2000));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);

    // Closing the panel closes the windows of recordings opened again.
    history->opener()->open(path, history->window());
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().size() == 1; }, 10000));
    panel.form.close();
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().isEmpty(); }, 2000));
}

void TestRecordingView::aFileThatIsNoRecording() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Messung.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Zeit;Spannung\r\n1;2,5\r\n");
    file.close();
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showHistory());
    const int windowsBefore = int(QApplication::topLevelWidgets().size());

    QString said;
    acceptMessageBox(QStringLiteral("openRecordingFailure"), said);
    answerFileDialog(path);
    history->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(history->window()));
    QTest::keyClick(history->window(), Qt::Key_O, Qt::ControlModifier); // the shortcut
    QVERIFY(QTest::qWaitFor([&] { return !said.isEmpty(); }, 10000));
    QVERIFY2(said.contains(QStringLiteral("Zeile 1 passt nicht")), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
    QVERIFY(history->opener()->windows().isEmpty());
    QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsBefore);
}

// A recording of about 100 MB (1.3 million rows, 16 days), made once.
QString TestRecordingView::largeRecording() {
    const QString path = m_large.filePath(QStringLiteral("Gross.csv"));
    if (QFileInfo::exists(path))
        return path;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The bytes written counted here: Windows asks the file system for a file's size.
    qint64 written = file.write(historycsv::fileStart());
    const std::int64_t wall0 = QDateTime(QDate(2026, 11, 2), QTime(8, 0)).toMSecsSinceEpoch();
    QByteArray chunk;
    HistoryTick t;
    t.arrived = HistoryTick::kAll;
    t.sensitivity = 3;
    for (int i = 0; written + chunk.size() < 100'000'000; ++i) {
        t.wallMs = wall0 + std::int64_t(i) * 1100;
        t.sessionMs = std::int64_t(i) * 1100;
        t.adc2 = std::uint16_t(i % 1024);
        t.adc3 = std::uint16_t((i / 7) % 1024);
        t.freq = std::uint16_t(1000 + i % 9);
        t.pwm = std::uint8_t(1 + (i / 300) % 248);
        chunk += historycsv::row(t, 0, zone);
        if (chunk.size() > (1 << 20)) {
            written += file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    return path;
}

void TestRecordingView::aLargeRecordingReadWhileTicksGoOn() {
    const QString path = largeRecording();
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    panel.pressOpenCom();
    QVERIFY(panel.waitForTicks(1));
    QVERIFY(panel.showHistory());

    // The window thread's longest wait between two events of a 10 ms timer, while it reads.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longestWait = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, [&] {
        longestWait = std::max(longestWait, clock.elapsed() - last);
        last = clock.elapsed();
    });
    std::size_t ticksDuring = 0;
    const auto counting =
        connect(history, &HistoryController::tickStored, [&ticksDuring] { ++ticksDuring; });
    qint64 dialogFirstSeen = -1;
    qint64 start = 0;
    QTimer lookout;
    connect(&lookout, &QTimer::timeout, [&] {
        auto *dialog =
            history->window()->findChild<QProgressDialog *>(QStringLiteral("readingRecording"));
        if (dialog && dialog->isVisible() && dialogFirstSeen < 0)
            dialogFirstSeen = clock.elapsed() - start;
    });
    beat.start(10);
    lookout.start(10);
    HistoryWindow *opened = nullptr;
    connect(history->opener(), &RecordingOpener::opened,
            [&opened](HistoryWindow *w) { opened = w; });
    start = clock.elapsed();
    last = start;
    history->opener()->open(path, history->window());
    const qint64 returned = clock.elapsed() - start;
    QVERIFY2(returned < 200, qPrintable(QStringLiteral("open took %1 ms").arg(returned)));
    QVERIFY(QTest::qWaitFor([&] { return opened != nullptr; }, 120'000));
    const qint64 took = clock.elapsed() - start;
    beat.stop();
    lookout.stop();
    disconnect(counting);
    const QString about = QStringLiteral("read in %1 ms, the window thread waited %2 ms at most, "
                                         "%3 ticks meanwhile, the progress shown after %4 ms")
                              .arg(took)
                              .arg(longestWait)
                              .arg(ticksDuring)
                              .arg(dialogFirstSeen);
    qInfo("%s", qPrintable(about));
    QVERIFY2(longestWait < 300, qPrintable(about));
    // A tick comes every 1100 ms: a read of more than two periods has some in it.
    if (took > 2500)
        QVERIFY2(ticksDuring >= 1, qPrintable(about));
    // The progress shows only for a read that takes longer than half a second (Qt's timers
    // may fire 5 % early), and then.
    QVERIFY2(dialogFirstSeen < 0 || dialogFirstSeen >= 450, qPrintable(about));
    if (took > 1500)
        QVERIFY2(dialogFirstSeen >= 0, qPrintable(about));
    auto *window = dynamic_cast<RecordingWindow *>(opened);
    QVERIFY(window);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    std::size_t lines = 0;
    for (QByteArray chunk; !(chunk = file.read(1 << 20)).isEmpty();)
        lines += std::size_t(chunk.count('\n'));
    QCOMPARE(window->store().size(), lines - 1);
    QVERIFY(history->window()->findChild<QProgressDialog *>(QStringLiteral("readingRecording")) ==
                nullptr ||
            !history->window()
                 ->findChild<QProgressDialog *>(QStringLiteral("readingRecording"))
                 ->isVisible());
}

void TestRecordingView::aReadCancelled() {
    const QString path = largeRecording();
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showHistory());
    bool told = false;
    connect(history->opener(), &RecordingOpener::opened, [&told] { told = true; });
    connect(history->opener(), &RecordingOpener::refused, [&told] { told = true; });
    history->opener()->open(path, history->window());
    auto *dialog =
        history->window()->findChild<QProgressDialog *>(QStringLiteral("readingRecording"));
    QVERIFY(dialog);
    QCOMPARE(history->opener()->readsRunning(), 1);
    // "Abbrechen": at once, nothing opens and nothing is said.
    auto *cancel = dialog->findChild<QPushButton *>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), QStringLiteral("Abbrechen"));
    cancel->click();
    QCOMPARE(history->opener()->readsRunning(), 0);
    QTest::qWait(3000);
    QVERIFY(!told);
    QVERIFY(history->opener()->windows().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestRecordingView::noFileButAFile_data() {
    QTest::addColumn<QString>("path"); // a FIFO in the test's folder when relative
    QTest::addColumn<QString>("saying");
#ifdef Q_OS_WIN
    // A pipe of the test's own, and the null device.
    QTest::newRow("a named pipe")
        << QStringLiteral("\\\\.\\pipe\\tiny13-test-%1").arg(QCoreApplication::applicationPid())
        << QStringLiteral("es ist eine benannte Pipe (FIFO), keine Datei");
    QTest::newRow("a device") << QStringLiteral("\\\\.\\NUL")
                              << QStringLiteral("es ist ein Gerät, keine Datei");
#else
    QTest::newRow("a FIFO") << QStringLiteral("fifo.csv")
                            << QStringLiteral("es ist eine benannte Pipe (FIFO), keine Datei");
    QTest::newRow("a device") << QStringLiteral("/dev/null")
                              << QStringLiteral("es ist ein Gerät, keine Datei");
#endif
}

void TestRecordingView::noFileButAFile() {
    QFETCH(QString, path);
    QFETCH(QString, saying);
    QTemporaryDir dir;
#ifdef Q_OS_WIN
    // The pipe's server end, waiting for a reader.
    HANDLE pipe = INVALID_HANDLE_VALUE;
    if (path.contains(QStringLiteral("\\pipe\\"))) {
        pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t *>(path.utf16()),
                                PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
        QVERIFY(pipe != INVALID_HANDLE_VALUE);
    }
    const auto closePipe = qScopeGuard([pipe] {
        if (pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
    });
#else
    if (QDir::isRelativePath(path)) {
        path = dir.filePath(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
#endif
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showHistory());
    QString said;
    acceptMessageBox(QStringLiteral("openRecordingFailure"), said);
#ifdef Q_OS_WIN
    // Windows' file dialog offers no pipe and no device: the name goes where the dialog's goes.
    history->opener()->open(path, history->window());
#else
    // Chosen in the dialog, as a user does.
    answerFileDialog(path);
    QTest::mouseClick(history->window()->findChild<QPushButton *>(QStringLiteral("openRecording")),
                      Qt::LeftButton);
#endif
    QVERIFY(QTest::qWaitFor([&] { return !said.isEmpty(); }, 10000));
    QVERIFY2(said.contains(saying), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
    QVERIFY(history->opener()->windows().isEmpty());
}

void TestRecordingView::aNameTurnedRound() {
    // A right-to-left override in the name would turn the title round on screen: the title
    // shows it escaped, as every message does.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Messung\u202Evsc.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes written counted here: Windows asks the file system for a file's size.
    qint64 written = file.write(historycsv::fileStart());
    HistoryTick t;
    t.wallMs = QDateTime(QDate(2026, 11, 2), QTime(8, 0)).toMSecsSinceEpoch();
    file.write(historycsv::row(t, 0));
    file.close();
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    HistoryWindow *opened = nullptr;
    connect(history->opener(), &RecordingOpener::opened,
            [&opened](HistoryWindow *w) { opened = w; });
    history->opener()->open(path, &panel.form);
    QVERIFY(QTest::qWaitFor([&] { return opened != nullptr; }, 60'000));
    QCOMPARE(opened->windowTitle(), QStringLiteral("Aufzeichnung – Messung\\xe2\\x80\\xaevsc.csv"));
    auto *about = opened->findChild<QLabel *>(QStringLiteral("recordingAbout"));
    QVERIFY(about);
    QVERIFY2(about->text().contains(QStringLiteral("Messung\\xe2\\x80\\xaevsc.csv")),
             qPrintable(about->text()));
    QVERIFY(!about->text().contains(QChar(0x202E)));
    opened->close();
}

QTEST_MAIN(TestRecordingView)
#include "test_recording_view.moc"
