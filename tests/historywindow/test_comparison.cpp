// SPDX-License-Identifier: MIT
// "Vergleichen mit…" in a replay window, in the whole panel on a real display: a second
// group's recording, read on a thread of its own, laid over the first in the chart's second
// colours from the same start, its lanes' ranges taken in, its name in the legend and above
// the chart, in the saved picture too; a file that is no recording refused with a message,
// the comparison left as it was.
#include "chartcursors.h"
#include "chartpicture.h"
#include "chartprobe.h"
#include "chartstyle.h"
#include "filedialogs.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "panelonsim.h"
#include "recording.h"
#include "recordingopener.h"
#include "recordingwindow.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

const QStringList kModelBoard{"--seed", "7"};

// A group's recording: `ticks` ticks 1100 ms apart from `wall`, on a session's clock from
// `sessionMs`, ADC2 steady at `adc2` counts, ADC3 rising by `adc3Step` a tick, the frequency at
// `freq`.
bool recordGroup(const QString &path, QDateTime wall, std::int64_t sessionMs, int ticks,
                 std::uint16_t adc2, int adc3Step, std::uint16_t freq, std::int64_t waitedMs = 0) {
    Recording rec;
    // Started `waitedMs` before its first tick (the board not yet answering): its first row's
    // seconds are not 0.
    if (!rec.start(path, sessionMs - waitedMs))
        return false;
    for (int i = 0; i < ticks; ++i) {
        HistoryTick t;
        t.wallMs = wall.toMSecsSinceEpoch() + i * 1100;
        t.sessionMs = sessionMs + i * 1100;
        t.arrived = HistoryTick::kAll;
        t.adc2 = adc2;
        t.adc3 = std::uint16_t(i * adc3Step);
        t.freq = freq;
        t.sensitivity = 1;
        t.pwm = 100;
        if (!rec.append(t))
            return false;
    }
    rec.stop();
    return true;
}

// The columns of `rect` with a pixel of `colour` (within `tolerance` in each channel, for
// text's smoothed edges), and the first of them.
std::pair<int, int> columnsOf(const QImage &image, QRectF rect, QColor colour, int tolerance = 0) {
    const auto near = [&](QColor c) {
        return std::abs(c.red() - colour.red()) <= tolerance &&
               std::abs(c.green() - colour.green()) <= tolerance &&
               std::abs(c.blue() - colour.blue()) <= tolerance;
    };
    int count = 0;
    int first = -1;
    for (int x = int(rect.left()); x <= int(rect.right()); ++x)
        for (int y = int(rect.top()); y <= int(rect.bottom()); ++y)
            if (near(image.pixelColor(x, y))) {
                ++count;
                if (first < 0)
                    first = x;
                break;
            }
    return {count, first};
}

} // namespace

class TestComparison : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void twoGroupsInOneChart();
};

void TestComparison::twoGroupsInOneChart() {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("Gruppe1.csv"));
    const QString second = dir.filePath(QStringLiteral("Gruppe2.csv"));
    const QString other = dir.filePath(QStringLiteral("Tabelle.csv"));
    const QDateTime morning(QDate(2026, 12, 22), QTime(10, 0));
    // The second group began twenty minutes later, on a panel that had run longer, and its
    // recording half a minute before its first tick.
    QVERIFY(recordGroup(first, morning, 0, 120, 205, 5, 1000)); // 1,00 V
    QVERIFY(recordGroup(second, morning.addSecs(1200), 500'000, 100, 615, 8, 1500, 30'000)); // 3 V
    QFile table(other);
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write("Zeit;Spannung\r\n1;2,5\r\n");
    table.close();

    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showHistory());
    history->opener()->open(first, history->window());
    QVERIFY(QTest::qWaitFor([&] { return history->opener()->windows().size() == 1; }, 10000));
    auto *replay = dynamic_cast<RecordingWindow *>(history->opener()->windows().front());
    QVERIFY(replay && QTest::qWaitForWindowExposed(replay));
    const ChartProbe *probe = ChartProbe::addTo(replay->chart());
    auto *button = replay->findChild<QPushButton *>(QStringLiteral("compareRecording"));
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text(), QStringLiteral("Vergleichen &mit…")); // Alt+M
    // Only a replay has it.
    QVERIFY(!history->window()->findChild<QPushButton *>(QStringLiteral("compareRecording")));

    // Chosen in the dialog; read on a thread of its own: the click returns before it is read.
    answerFileDialog(second);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(history->opener()->readsRunning(), 1);
    QVERIFY(QTest::qWaitFor([&] { return replay->comparedPath() == second; }, 10000));
    QCOMPARE(history->opener()->windows().size(), 1); // laid over, no window of its own
    QTest::qWait(100);
    const QImage image = replay->chart()->grab().toImage();
    image.save(qEnvironmentVariable("TINY13_ARTIFACTS", QDir::tempPath()) +
               QStringLiteral("/comparison.png"));

    // Its lines in the second colours from the first's start, as long as it ran: 100 ticks of
    // the 120 in view, each lane's line over five sixths of its width.
    const ChartStyle style(replay->chart()->palette());
    const QRectF plot = probe->plot();
    for (int lane = 0; lane < 3; ++lane) {
        const auto [columns, from] = columnsOf(image, probe->lane(lane).adjusted(1, 1, -1, -1),
                                               style.comparedColour(Lane(lane)));
        const double share = columns / plot.width();
        QVERIFY2(share > 0.78 && share < 0.88,
                 qPrintable(QStringLiteral("lane %1: %2 of the width").arg(lane).arg(share)));
        // (Where both start at 0 V, in the ADC3 lane, the first group's line lies on top.)
        QVERIFY2(Lane(lane) == Lane::Adc3 || from <= plot.left() + 3,
                 qPrintable(
                     QStringLiteral("lane %1 from %2 of %3").arg(lane).arg(from).arg(plot.left())));
        // The first group's own line is there as before.
        QVERIFY(columnsOf(image, probe->lane(lane), style.lineColour(Lane(lane))).first >
                plot.width() * 0.9);
    }
    // At its own values: ADC2 at 3 V, and the frequency's lane taken up to 1500 kHz.
    QVERIFY2(probe->range(int(Lane::Freq)).high >= 1500,
             qPrintable(QString::number(probe->range(int(Lane::Freq)).high)));
    const QRectF adc2 = probe->lane(int(Lane::Adc2));
    const double at3V =
        ChartScale({0, 1}, probe->range(int(Lane::Adc2)), ChartFrame::valueArea(adc2)).y(3.0);
    QVERIFY(columnsOf(image, QRectF(plot.center().x(), at3V - 1, 0, 2),
                      style.comparedColour(Lane::Adc2))
                .first == 1);
    // Its name at the end of each lane's title, in that lane's second colour.
    for (int lane = 0; lane < 3; ++lane) {
        const QRectF title = probe->lane(lane).adjusted(probe->lane(lane).width() * 0.6,
                                                        -ChartFrame::kLaneGap, 0, 0);
        const QRectF legend(title.left(), title.top(), title.width(), ChartFrame::kLaneGap - 2);
        QVERIFY2(columnsOf(image, legend, style.comparedColour(Lane(lane)), 40).first > 20,
                 qPrintable(QStringLiteral("no legend in lane %1").arg(lane)));
    }
    auto *about = replay->findChild<QLabel *>(QStringLiteral("comparedAbout"));
    QVERIFY(about && about->isVisible());
    QVERIFY2(about->text().startsWith(
                 QStringLiteral("Verglichen mit „%1“ (Aufzeichnung vom 22.12.2026, 10:20:00, "
                                "100 Zeilen)")
                     .arg(QDir::toNativeSeparators(second))),
             qPrintable(about->text()));
    // In the saved picture too.
    const QImage picture = ChartPicture(*replay->chart()).image();
    QVERIFY(columnsOf(picture, picture.rect(), ChartStyle::forPrint(1).comparedColour(Lane::Adc2))
                .first > 200);

    // At the cursors: cursor 1 on the first group's moment (its 21st tick), cursor 2 on the
    // second's as drawn (its start): the second moves by their distance, its start now at
    // cursor 1.
    auto *align = replay->findChild<QPushButton *>(QStringLiteral("alignAtCursors"));
    QVERIFY(align && align->isVisible());
    QCOMPARE(align->text(), QStringLiteral("An &Cursorn ausrichten")); // Alt+C
    QVERIFY(!align->isEnabled());
    ChartCursors &cursors = replay->chart()->cursors();
    const auto &ticks = replay->store().ticks();
    cursors.moveTo(0, ticks[20].sessionMs);
    QVERIFY(!align->isEnabled());
    cursors.moveTo(1, ticks[0].sessionMs);
    QVERIFY(align->isEnabled());
    const std::int64_t before = replay->chart()->comparison().shiftMs();
    QTest::mouseClick(align, Qt::LeftButton);
    QCOMPARE(replay->chart()->comparison().shiftMs(),
             before + ticks[20].sessionMs - ticks[0].sessionMs);
    QVERIFY2(about->text().contains(QStringLiteral("um 22,0 s gegen die Anfänge verschoben")),
             qPrintable(about->text()));
    QTest::qWait(100);
    const QImage moved = replay->chart()->grab().toImage();
    const double at20 =
        ChartScale(replay->chart()->view().visibleRange(), {}, plot).x(ticks[20].sessionMs);
    const auto [movedColumns, movedFrom] =
        columnsOf(moved, probe->lane(int(Lane::Adc2)).adjusted(1, 1, -1, -1),
                  style.comparedColour(Lane::Adc2));
    QVERIFY2(std::abs(movedFrom - at20) <= 2,
             qPrintable(QStringLiteral("from %1, cursor 1 at %2").arg(movedFrom).arg(at20)));
    // Now ending with the first one's end.
    QVERIFY(movedFrom + movedColumns >= plot.right() - 3);

    // A file that is no recording: a message, and the comparison stays.
    QString said;
    acceptMessageBox(QStringLiteral("openRecordingFailure"), said);
    history->opener()->compare(replay, other);
    QVERIFY(QTest::qWaitFor([&] { return !said.isEmpty(); }, 10000));
    QVERIFY2(said.contains(QStringLiteral("Zeile 1 passt nicht")), qPrintable(said));
    QCOMPARE(replay->comparedPath(), second);
    QVERIFY(replay->chart()->comparison().comparing());
}

QTEST_MAIN(TestComparison)
#include "test_comparison.moc"
