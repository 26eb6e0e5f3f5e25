// SPDX-License-Identifier: MIT
// The history window's controls in real windows under Xvfb, in the whole panel: a recording
// started and ended from its own button, the badge that says what was written and opens its
// folder; a replay that no one takes for the live chart, with no "Anhalten" where nothing
// moves; and the way back to now from a live chart scrolled back.
#include "chartpicture.h"
#include "endedrecording.h"
#include "filedialogs.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "historyticks.h"
#include "historywindow.h"
#include "panelonsim.h"
#include "recordingbadge.h"
#include "recordingopener.h"
#include "recordingwindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QStringList kModelBoard{"--seed", "7"};

// Takes the URLs the program asks the desktop to open, instead of a file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

std::size_t rowsIn(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const auto lines = std::size_t(file.readAll().count("\r\n"));
    return lines > 0 ? lines - 1 : 0;
}

// Ticks 1100 ms apart from the controller's clock on, as a board would give them.
void feedTicks(HistoryController *history, int count, int from = 0) {
    const std::int64_t start = history->sessionMs();
    for (int i = from; i < from + count; ++i) {
        HistoryTick t = sessionTick(i);
        t.sessionMs = start + std::int64_t(i - from) * 1100;
        history->recordTick(t);
    }
}

// The share of `band`'s pixels in `image` that have `colour`.
double shareOf(const QImage &image, QRect band, QColor colour) {
    int hits = 0;
    int all = 0;
    band = band.intersected(image.rect());
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x, ++all)
            hits += image.pixelColor(x, y) == colour;
    return all ? double(hits) / all : 0;
}

} // namespace

class TestWindowControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void theWindowsButtonRecords_data();
    void theWindowsButtonRecords();
    void aReplayIsNoLiveChart();
    void backToNowFromAChartScrolledBack();
    void eachButtonItsOwnAltKey();
};

void TestWindowControls::theWindowsButtonRecords_data() {
    QTest::addColumn<int>("ticks");
    QTest::newRow("one row") << 1;
    QTest::newRow("three rows") << 3;
}

void TestWindowControls::theWindowsButtonRecords() {
    QFETCH(int, ticks);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gruppe4.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showHistory());
    HistoryWindow *window = history->window();
    auto *button = window->findChild<QPushButton *>(QStringLiteral("recordingButton"));
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("A&ufzeichnung starten…")); // Alt+U
    // Beside "Aufzeichnung öffnen…", beneath the chart, the whole of it within the window.
    auto *open = window->findChild<QPushButton *>(QStringLiteral("openRecording"));
    QCOMPARE(button->parentWidget(), open->parentWidget());
    QCOMPARE(button->geometry().center().y(), open->geometry().center().y());
    QVERIFY(button->geometry().top() > window->chart()->geometry().bottom());
    QVERIFY(window->rect().contains(button->geometry()));

    // Started by the button, through the same save dialog as Ctrl+R.
    answerFileDialog(path);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return history->recording(); }, 10000));
    QCOMPARE(history->recordingAction()->text(), QStringLiteral("Aufzeichnung beenden"));
    QCOMPARE(button->text(), QStringLiteral("A&ufzeichnung beenden"));
    feedTicks(history, ticks);
    auto *ended = window->findChild<EndedRecording *>(QStringLiteral("endedRecording"));
    QVERIFY(ended && !ended->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return rowsIn(path) == std::size_t(ticks); }, 5000));

    // Ended by the button: the badge says what the file holds, the title is the window's own.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!history->recording());
    QCOMPARE(button->text(), QStringLiteral("A&ufzeichnung starten…")); // Alt+U
    const QString want =
        QStringLiteral("Aufzeichnung beendet: Gruppe4.csv, %1, in %2")
            .arg(ticks == 1 ? QStringLiteral("1 Zeile") : QStringLiteral("%1 Zeilen").arg(ticks),
                 QDir::toNativeSeparators(dir.path()));
    QVERIFY2(QTest::qWaitFor([&] { return ended->text() == want; }, 5000),
             qPrintable(ended->text() + QStringLiteral(" | want ") + want));
    QCOMPARE(window->windowTitle(), QStringLiteral("Verlauf"));
    window->grab().save(qEnvironmentVariable("TINY13_ARTIFACTS", QDir::tempPath()) +
                        QStringLiteral("/recording-ended.png"));
    QVERIFY(!window->findChild<QLabel *>(QStringLiteral("recordingMark"))->isVisible());

    // Its folder, opened as the desktop opens a folder.
    auto *openFolder = ended->findChild<QPushButton *>(QStringLiteral("openRecordingFolder"));
    QVERIFY(openFolder && openFolder->isVisible());
    UrlCatcher urls;
    QTest::mouseClick(openFolder, Qt::LeftButton);
    QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absolutePath())});

    // A new recording shows as running again, without the line of the one that ended.
    QVERIFY(history->startRecording(dir.filePath(QStringLiteral("b.csv"))));
    auto *badge = window->findChild<RecordingBadge *>(QStringLiteral("recordingBadge"));
    QVERIFY(badge->text().startsWith(QStringLiteral("Aufzeichnung läuft: b.csv")));
    QVERIFY(!ended->isVisible());
    history->stopRecording();
}

void TestWindowControls::aReplayIsNoLiveChart() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gruppe2.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    feedTicks(history, 40);
    QVERIFY(panel.showHistory());
    HistoryWindow *live = history->window();
    QVERIFY(live->saveData(path));
    history->opener()->open(path, live);
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().size() == 1; }, 10000));
    auto *replay = dynamic_cast<RecordingWindow *>(history->opener()->windows().front());
    QVERIFY(replay);
    QVERIFY(QTest::qWaitForWindowExposed(replay));
    QTest::qWait(100);

    // Above the chart, in a colour of its own: the file and when it was recorded.
    auto *heading = replay->findChild<QLabel *>(QStringLiteral("recordingHeading"));
    QVERIFY(heading && heading->isVisible());
    const QString first = QDateTime::fromMSecsSinceEpoch(sessionTick(0).wallMs)
                              .toString(QStringLiteral("dd.MM.yyyy, HH:mm:ss"));
    QCOMPARE(heading->text(), QStringLiteral("Aufzeichnung vom %1 – Gruppe2.csv").arg(first));
    const QImage window = replay->grab().toImage();
    window.save(qEnvironmentVariable("TINY13_ARTIFACTS", QDir::tempPath()) +
                QStringLiteral("/replay-window.png"));
    const QRect chart(replay->chart()->mapTo(replay, QPoint(0, 0)), replay->chart()->size());
    const QRect band(heading->mapTo(replay, QPoint(0, 0)), heading->size());
    QVERIFY(band.bottom() < chart.top());
    QVERIFY2(band.width() > chart.width() * 0.9, "the heading is narrower than the chart");
    const QColor colour = RecordingWindow::headingColour(false);
    QVERIFY2(
        shareOf(window, band, colour) > 0.6,
        qPrintable(
            QStringLiteral("%1 of the heading in its colour").arg(shareOf(window, band, colour))));
    // The live window has no such band.
    const QImage liveImage = live->grab().toImage();
    QCOMPARE(shareOf(liveImage, liveImage.rect(), colour), 0.0);
    QVERIFY(!live->findChild<QLabel *>(QStringLiteral("recordingHeading")));

    // Nothing moves in a replay: no "Anhalten", no way back to a "now" it has not.
    auto *pause = replay->findChild<QPushButton *>(QStringLiteral("pause"));
    auto *backToNow = replay->findChild<QPushButton *>(QStringLiteral("backToNow"));
    QVERIFY(pause && backToNow);
    QVERIFY(!pause->isVisible());
    QVERIFY(!backToNow->isVisible());
    replay->chart()->setFocus();
    QTest::keyClick(replay->chart(), Qt::Key_Plus);
    QTest::keyClick(replay->chart(), Qt::Key_Home);
    QVERIFY(!replay->chart()->view().following());
    QVERIFY(!backToNow->isVisible());
    QVERIFY(!pause->isVisible());
    // The live one has its pause.
    QVERIFY(live->findChild<QPushButton *>(QStringLiteral("pause"))->isVisible());
}

void TestWindowControls::backToNowFromAChartScrolledBack() {
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    feedTicks(history, 300); // five and a half minutes
    QVERIFY(panel.showHistory());
    HistoryWindow *window = history->window();
    HistoryChartWidget *chart = window->chart();
    auto *backToNow = window->findChild<QPushButton *>(QStringLiteral("backToNow"));
    auto *pause = window->findChild<QPushButton *>(QStringLiteral("pause"));
    QVERIFY(backToNow);
    QCOMPARE(backToNow->text(), QStringLiteral("Zurück zu &jetzt")); // Alt+J
    QVERIFY(!backToNow->isVisible());

    // Scrolled back, as with the wheel: the way back shows beside "Anhalten".
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_PageUp);
    QVERIFY(!chart->view().following());
    QVERIFY(backToNow->isVisible());
    QCOMPARE(backToNow->geometry().center().y(), pause->geometry().center().y());
    QVERIFY(backToNow->geometry().left() > pause->geometry().right());
    // New ticks leave it where it was; the button brings back the newest.
    feedTicks(history, 5, 300);
    QVERIFY(!chart->view().following());
    QTest::mouseClick(backToNow, Qt::LeftButton);
    QVERIFY(chart->view().following());
    QCOMPARE(chart->view().visibleRange().toMs, history->store().ticks().back().sessionMs);
    QVERIFY(!backToNow->isVisible());

    // Paused, "Weiter" is the way back: not two buttons for one thing.
    QTest::keyClick(chart, Qt::Key_PageUp);
    QVERIFY(backToNow->isVisible());
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("&Weiter"));
    QVERIFY(!backToNow->isVisible());
    QTest::mouseClick(pause, Qt::LeftButton);
    QVERIFY(chart->view().following());
    // The whole session in view is no view scrolled back.
    QTest::keyClick(chart, Qt::Key_PageUp);
    chart->view().setSpanMs(0);
    QVERIFY(!backToNow->isVisible());
}

// The buttons added here have Alt keys, and no two buttons of a window share one: the live
// window with a recording that ended, and a replay.
void TestWindowControls::eachButtonItsOwnAltKey() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    feedTicks(history, 5);
    QVERIFY(panel.showHistory());
    HistoryWindow *live = history->window();
    QVERIFY(history->startRecording(path));
    feedTicks(history, 2, 5);
    history->stopRecording();
    QVERIFY(live->saveData(path));
    history->opener()->open(path, live);
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().size() == 1; }, 10000));
    HistoryWindow *replay = history->opener()->windows().front();
    const QStringList ours{"recordingButton", "noteButton", "backToNow", "openRecordingFolder",
                           "compareRecording"};
    for (HistoryWindow *window : {live, replay}) {
        QMap<int, QString> keys;
        for (const QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            const QKeySequence key = QKeySequence::mnemonic(b->text());
            if (ours.contains(b->objectName()))
                QVERIFY2(!key.isEmpty(), qPrintable(b->objectName()));
            if (key.isEmpty())
                continue;
            QVERIFY2(!keys.contains(key[0].toCombined()),
                     qPrintable(b->text() + QStringLiteral(" and ") + keys[key[0].toCombined()]));
            keys[key[0].toCombined()] = b->text();
        }
        for (const QTabBar *tabs : window->findChildren<QTabBar *>())
            for (int i = 0; i < tabs->count(); ++i) {
                const QKeySequence key = QKeySequence::mnemonic(tabs->tabText(i));
                QVERIFY2(key.isEmpty() || !keys.contains(key[0].toCombined()),
                         qPrintable(tabs->tabText(i)));
            }
    }
}

QTEST_MAIN(TestWindowControls)
#include "test_window_controls.moc"
