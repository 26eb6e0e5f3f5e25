// SPDX-License-Identifier: MIT
// Notes in the whole panel against tiny13-sim, in real windows under Xvfb: "Notiz setzen"
// (Ctrl+M) asks for a text while the panel ticks on and notes the moment of the press; the
// note is a labelled line across the chart's lanes, in the saved picture too, in the row of its
// moment in the recording, and in the chart of the recording opened again. A cancelled or
// empty note notes nothing and holds no row back.
#include "chartpicture.h"
#include "chartprobe.h"
#include "chartstyle.h"
#include "filedialogs.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "historywindow.h"
#include "panelonsim.h"
#include "recordingopener.h"
#include "recordingreader.h"
#include "recordingwindow.h"

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QStringList kModelBoard{"--seed", "7"};

// The rows of `rect` in which a pixel within a pixel of column `x` has `colour`, as a share.
double columnShare(const QImage &image, double x, QRectF rect, QColor colour) {
    int hits = 0;
    int rows = 0;
    for (int y = int(rect.top()) + 1; y < int(rect.bottom()); ++y, ++rows)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.pixelColor(int(std::lround(x)) + dx, y) == colour) {
                ++hits;
                break;
            }
    return rows ? double(hits) / rows : 0;
}

// Pixels of `colour` in `rect`.
int pixelsOf(const QImage &image, QRect rect, QColor colour) {
    int n = 0;
    rect = rect.intersected(image.rect());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// The note's line across all three lanes of `chart`, and its label at the top of the first:
// empty when it is there, else what is missing.
QString noteDrawn(HistoryChartWidget *chart, const ChartProbe *probe, std::int64_t noteMs) {
    const QImage image = chart->grab().toImage();
    const QColor colour = ChartStyle(chart->palette()).colours.note;
    const double x = ChartScale(chart->view().visibleRange(), {}, probe->plot()).x(noteMs);
    for (int lane = 0; lane < 3; ++lane) {
        const double share = columnShare(image, x, probe->lane(lane), colour);
        if (share < 0.4)
            return QStringLiteral("lane %1: %2 of the line at x %3").arg(lane).arg(share).arg(x);
    }
    // The label's box right of the line at the lane's top, and its text inside the box's frame
    // (smoothed: of colours near the note's).
    const QRectF top = probe->lane(0);
    const QRect label(int(x), int(top.top()), 200, 40);
    if (pixelsOf(image, label, colour) < 60)
        return QStringLiteral("no label: %1 pixels").arg(pixelsOf(image, label, colour));
    const QRect text(int(x) + 6, int(top.top()) + 5, 40, chart->fontMetrics().height() - 5);
    int inked = 0;
    for (int py = text.top(); py <= text.bottom(); ++py)
        for (int px = text.left(); px <= text.right(); ++px) {
            const QColor c = image.pixelColor(px, py);
            inked += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                         std::abs(c.blue() - colour.blue()) <
                     150;
        }
    if (inked < 15)
        return QStringLiteral("no text in the label: %1 pixels").arg(inked);
    return {};
}

// Answers the next note dialog with `text` typed after `waitMs`, or cancels it (empty `text`
// and `cancel`).
void answerNoteDialog(const QString &text, int waitMs, bool cancel = false) {
    auto since = std::make_shared<QElapsedTimer>();
    whenOpen([=] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("noteDialog"))
            return false;
        if (!since->isValid())
            since->start();
        if (since->elapsed() < waitMs)
            return false; // the panel ticks on while the text is typed
        auto *line = dialog->findChild<QLineEdit *>();
        if (cancel) {
            QTest::keyClick(line, Qt::Key_Escape);
            return true;
        }
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        return true;
    });
}

} // namespace

class TestNotes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void aNoteFromTheKeyToTheReplay();
    void aNoteNotSet();
};

void TestNotes::aNoteFromTheKeyToTheReplay() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Gruppe1.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showLiveHistory());
    HistoryWindow *window = history->window();
    const ChartProbe *probe = ChartProbe::addTo(window->chart());
    auto *button = window->findChild<QPushButton *>(QStringLiteral("noteButton"));
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("&Notiz setzen")); // Alt+N
    QCOMPARE(history->noteAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    QVERIFY(history->startRecording(path));
    QVERIFY(panel.waitForTicks(3, 10000));

    // Ctrl+M in the history window; the text takes two ticks to type.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    answerNoteDialog(QStringLiteral("Heizung an"), 2500);
    const std::int64_t before = history->sessionMs();
    const std::size_t ticksBefore = history->store().size();
    QTest::keyClick(window, Qt::Key_M, Qt::ControlModifier);
    const std::int64_t after = history->sessionMs();
    QVERIFY2(history->store().size() >= ticksBefore + 2, "no ticks came while the note was typed");
    QCOMPARE(history->store().notes().size(), std::size_t(1));
    const Note note = history->store().notes().all().front();
    QCOMPARE(note.text, QStringLiteral("Heizung an"));
    // The moment of the press, not of the text's end.
    QVERIFY2(note.sessionMs >= before && note.sessionMs < before + 500 &&
                 note.sessionMs > history->store().ticks()[ticksBefore - 1].sessionMs,
             qPrintable(QStringLiteral("%1 after the press, %2 before the end")
                            .arg(note.sessionMs - before)
                            .arg(after - note.sessionMs)));

    // In the chart: its line across the lanes, its label.
    window->chart()->view().setPaused(true); // the picture holds still to be looked at
    QTest::qWait(50);
    QString missing = noteDrawn(window->chart(), probe, note.sessionMs);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    window->grab().save(qEnvironmentVariable("TINY13_ARTIFACTS", QDir::tempPath()) +
                        QStringLiteral("/history-note.png"));
    // And in the saved picture.
    const QImage picture = ChartPicture(*window->chart()).image();
    const QColor noteColour = ChartStyle::forPrint(1).colours.note; // dark on white for print
    QVERIFY(pixelsOf(picture, picture.rect(), noteColour) > 200);
    window->chart()->view().setPaused(false);

    // In the recording: in the row of the first tick at or after its moment.
    QVERIFY(panel.waitForTicks(ticksBefore + 4, 10000));
    history->stopRecording();
    std::size_t rows = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile file(path);
            rows = file.open(QIODevice::ReadOnly) ? std::size_t(file.readAll().count("\r\n")) : 0;
            return rows > ticksBefore;
        },
        5000));
    const RecordingFile read = readRecordingFile(path);
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.store.notes().size(), std::size_t(1));
    const Note inFile = read.store.notes().all().front();
    QCOMPARE(inFile.text, QStringLiteral("Heizung an"));
    const auto &live = history->store().ticks();
    const std::int64_t origin = live.back().sessionMs - read.store.ticks().back().sessionMs;
    const auto carrier = std::find_if(live.begin(), live.end(), [&](const HistoryTick &t) {
        return t.sessionMs >= note.sessionMs;
    });
    QVERIFY(carrier != live.end());
    QCOMPARE(inFile.sessionMs + origin, carrier->sessionMs);

    // Opened again: the note in the replay's chart.
    history->opener()->open(path, window);
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().size() == 1; }, 10000));
    auto *replay = dynamic_cast<RecordingWindow *>(history->opener()->windows().front());
    QVERIFY(replay && QTest::qWaitForWindowExposed(replay));
    QCOMPARE(replay->store().notes().size(), std::size_t(1));
    const ChartProbe *replayProbe = ChartProbe::addTo(replay->chart());
    replay->chart()->redraw();
    QTest::qWait(50);
    missing = noteDrawn(replay->chart(), replayProbe, inFile.sessionMs);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    // A replay takes no notes: nothing is recorded there.
    QVERIFY(!replay->findChild<QPushButton *>(QStringLiteral("noteButton")));
    QVERIFY(!replay->actions().contains(history->noteAction()));
}

void TestNotes::aNoteNotSet() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showLiveHistory());
    HistoryWindow *window = history->window();
    std::size_t recorded = 0;
    QObject::connect(history, &HistoryController::tickStored, [&] {
        if (history->recording())
            ++recorded;
    });
    QVERIFY(history->startRecording(path));
    QVERIFY(QTest::qWaitFor([&] { return recorded >= 2; }, 10000));
    auto *button = window->findChild<QPushButton *>(QStringLiteral("noteButton"));

    // Cancelled by the button's dialog, and one of blanks only: no note.
    answerNoteDialog(QString(), 1500, true);
    QTest::mouseClick(button, Qt::LeftButton);
    answerNoteDialog(QStringLiteral("   "), 0);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(history->store().notes().empty());
    // The recording's rows do not wait for a note that does not come: each reaches the disk
    // as the ticks go on.
    const std::size_t now = recorded;
    QVERIFY(QTest::qWaitFor([&] { return recorded >= now + 2; }, 10000));
    QVERIFY2(QTest::qWaitFor([&] { return readRecordingFile(path).store.size() >= now + 1; }, 3000),
             "rows held back");
    history->stopRecording();
    QVERIFY(
        QTest::qWaitFor([&] { return readRecordingFile(path).store.size() == recorded; }, 5000));
    QVERIFY(readRecordingFile(path).store.notes().empty());
}

QTEST_MAIN(TestNotes)
#include "test_notes.moc"
