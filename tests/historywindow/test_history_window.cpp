// SPDX-License-Identifier: MIT
// The history in the whole panel, in-process against tiny13-sim's model board (on Windows the
// same board inside the library): the shortcut and the context menu, the chart's three lanes,
// a recording beside the readouts, a PWM change in both, a recording whose folder vanishes
// (which Windows does not let happen), the time constant of the simulator's RC filter as set
// by --rc-tau, and closing; and the span box's own text of a span zoomed into, on a store of
// its own.
#include "chartcolumns.h"
#include "chartframe.h"
#include "chartpicture.h"
#include "chartpixels.h"
#include "chartprobe.h"
#include "filedialogs.h"
#include "historychartwidget.h"
#include "historycontroller.h"
#include "historywindow.h"
#include "panelonsim.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

const QStringList kModelBoard{"--seed", "7"}; // the potentiometer, the RC filter on the PWM

// What the panel showed at one tick.
struct Shown {
    QString text2, text3, text5, sensitivity, pwm;
};

QStringList menuTexts(QMenu *menu) {
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text() + QLatin1Char('|') + a->shortcut().toString(QKeySequence::PortableText);
    return texts;
}

// Right-clicks `target` as the window system delivers it, and hands the popup that opens to
// `onMenu` (which must close it).
QStringList rightClick(QWidget *target, std::function<void(QMenu *)> onMenu) {
    QStringList seen;
    bool done = false;
    whenOpen([&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        seen = menuTexts(menu);
        onMenu(menu);
        done = true;
        return true;
    });
    QWidget *window = target->window();
    const QPoint at = target->mapTo(window, target->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    QTest::qWaitFor([&] { return done; }, 3000);
    return seen;
}

void chooseInMenu(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions())
        if (a->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    menu->close();
}

QList<QStringList> csvRows(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = file.readAll();
    if (!all.startsWith("\xEF\xBB\xBF"))
        return {};
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(all.mid(3)).split(QStringLiteral("\r\n"));
    for (const QString &line : lines.mid(1)) {
        if (line.isEmpty())
            continue;
        QStringList fields = line.split(QLatin1Char(';'));
        for (QString &f : fields)
            if (f.startsWith(QLatin1Char('"')))
                f = f.mid(1, f.size() - 2);
        rows << fields;
    }
    return rows;
}

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        m_artifacts = qEnvironmentVariable("TINY13_ARTIFACTS", QDir::tempPath());
    }
    void shortcutAndMenuOpenTheHistory();
    void textBoxesKeepTheirOwnMenu();
    void threeLanesShowLines();
    void recordingEqualsTheReadouts();
    void recordingIntoVanishingFolderStops();
    void timeConstantOfTheSimulator();
    void closing();
    void spanBoxNamesTheSpan_data();
    void spanBoxNamesTheSpan();

private:
    QString m_artifacts;
};

void TestHistoryWindow::shortcutAndMenuOpenTheHistory() {
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(!history->window());

    // The shortcut, with the focus in the first readout, where the window starts.
    panel.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel.form));
    QCOMPARE(QApplication::focusWidget(), panel.box("Text2"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier);
    QVERIFY(history->window() && history->window()->isVisible());
    QCOMPARE(history->window()->windowTitle(), QStringLiteral("Verlauf"));
    history->window()->close();
    QVERIFY(!history->window()->isVisible());

    // The menu on a label, the background and the bar; it names the shortcuts.
    const QStringList want{QStringLiteral("Verlauf…|Ctrl+H"),
                           QStringLiteral("Aufzeichnung starten…|Ctrl+R")};
    auto *label = panel.form.findChild<QLabel *>(QStringLiteral("Label7"));
    QCOMPARE(rightClick(label, [](QMenu *m) { chooseInMenu(m, QStringLiteral("Verlauf…")); }),
             want);
    QVERIFY(QTest::qWaitFor([&] { return history->window()->isVisible(); }, 2000));
    history->window()->close();
    QCOMPARE(rightClick(&panel.form, [](QMenu *m) { m->close(); }), want);
    QCOMPARE(rightClick(panel.bar(), [](QMenu *m) { m->close(); }), want);
    QVERIFY(!history->window()->isVisible());
}

void TestHistoryWindow::textBoxesKeepTheirOwnMenu() {
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    const QStringList seen = rightClick(panel.box("Text1"), [](QMenu *m) { m->close(); });
    QVERIFY(!seen.isEmpty());
    QVERIFY2(!seen.join(QLatin1Char(' ')).contains(QStringLiteral("Verlauf")),
             qPrintable(seen.join(QLatin1Char(' '))));
}

void TestHistoryWindow::threeLanesShowLines() {
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showLiveHistory());
    HistoryWindow *window = history->window();
    const ChartProbe *probe = ChartProbe::addTo(window->chart());
    window->findChild<QComboBox *>(QStringLiteral("historySpan"))->setCurrentIndex(0); // 1 min
    QVERIFY(panel.waitForTicks(2, 15000));
    // The chart, showing the newest ticks, redraws for each that comes in.
    PaintCounter paints(window->chart());
    const std::size_t counted = history->store().size();
    QVERIFY(panel.waitForTicks(8, 15000));
    QVERIFY2(paints.count >= int(history->store().size() - counted) - 1,
             qPrintable(QStringLiteral("%1 paints").arg(paints.count)));
    // The PWM moved, so the ADC3 lane has its step line too. (Keys go to the active window, as
    // the window system sends them: the panel's, where the user clicks to move the bar.)
    panel.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel.form));
    panel.pwm()->setFocus();
    QTest::keyClick(panel.pwm(), Qt::Key_End);
    const std::size_t atChange = history->store().size();
    QVERIFY(panel.waitForTicks(atChange + 4, 10000));

    const QImage image = window->chart()->grab().toImage();
    image.save(m_artifacts + QStringLiteral("/history-window.png"));
    window->grab().save(m_artifacts + QStringLiteral("/history-window-full.png"));
    const QRectF plot = probe->plot();
    // 12 ticks over a minute of the plot's width: lines across a fifth of it in each lane.
    for (int lane = 0; lane < 3; ++lane) {
        const int columns = colouredColumns(image, probe->lane(lane));
        QVERIFY2(columns > plot.width() / 6,
                 qPrintable(QStringLiteral("lane %1: %2 columns").arg(lane).arg(columns)));
    }
    // Nothing drawn beyond the newest tick: the right half of the lanes stays empty.
    const QRectF right = probe->lane(0).adjusted(plot.width() / 2, 0, 0, 0);
    QCOMPARE(colouredColumns(image, right), 0);

    // "Bild speichern…" and "Daten speichern…": a PNG of the chart, the session as CSV in the
    // recording's format, seconds from the first tick.
    QTemporaryDir dir;
    QString error;
    QVERIFY2(window->saveImage(dir.filePath(QStringLiteral("v.png")), &error), qPrintable(error));
    QCOMPARE(QImage(dir.filePath(QStringLiteral("v.png"))).width(), ChartPicture::kWidth);
    QVERIFY2(window->saveData(dir.filePath(QStringLiteral("v.csv")), &error), qPrintable(error));
    const QList<QStringList> rows = csvRows(dir.filePath(QStringLiteral("v.csv")));
    QCOMPARE(std::size_t(rows.size()), history->store().size());
    QCOMPARE(rows.first()[1], QStringLiteral("0,000"));
    QCOMPARE(rows.last()[8], QStringLiteral("248"));
    QVERIFY(!window->saveData(dir.filePath(QStringLiteral("nicht-da/v.csv")), &error));
    QVERIFY(!error.isEmpty());
}

void TestHistoryWindow::recordingEqualsTheReadouts() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aufzeichnung.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QList<Shown> shown;
    QObject::connect(history, &HistoryController::tickStored, [&] {
        if (history->recording())
            shown << Shown{panel.text("Text2"), panel.text("Text3"), panel.text("Text5"),
                           panel.form.findChild<QLabel *>(QStringLiteral("Label6"))->text(),
                           panel.form.findChild<QLabel *>(QStringLiteral("Label5"))->text()};
    });
    panel.pressOpenCom();
    QVERIFY(panel.waitForTicks(1));

    // Started by the shortcut, through the save dialog.
    panel.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel.form));
    answerFileDialog(path);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(history->recording());
    QCOMPARE(history->recordingAction()->text(), QStringLiteral("Aufzeichnung beenden"));
    QVERIFY(QTest::qWaitFor([&] { return shown.size() >= 3; }, 10000));
    panel.pwm()->setFocus();
    QTest::keyClick(panel.pwm(), Qt::Key_End); // 248
    const int atChange = int(shown.size());
    QVERIFY(QTest::qWaitFor([&] { return shown.size() >= atChange + 3; }, 10000));
    // Ended from the menu.
    rightClick(&panel.form,
               [](QMenu *m) { chooseInMenu(m, QStringLiteral("Aufzeichnung beenden")); });
    QVERIFY(QTest::qWaitFor([&] { return !history->recording(); }, 2000));
    QCOMPARE(history->recordingAction()->text(), QStringLiteral("Aufzeichnung starten…"));

    // Ending returns at once; the rows queued before still reach the file.
    QVERIFY2(QTest::qWaitFor([&] { return csvRows(path).size() == shown.size(); }, 2000),
             qPrintable(QStringLiteral("%1 rows in the file, %2 shown; in its folder: %3")
                            .arg(csvRows(path).size())
                            .arg(shown.size())
                            .arg(QDir(dir.path()).entryList(QDir::Files).join(QLatin1Char(' ')))));
    const QList<QStringList> rows = csvRows(path);
    QCOMPARE(rows.size(), shown.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList &r = rows[i];
        QCOMPARE(r.size(), 11);
        QCOMPARE(r[10], QString()); // no note
        // The readouts carry a leading blank and " V   "; the file has the bare number.
        QCOMPARE(QStringLiteral(" ") + r[3] + QStringLiteral(" V   "), shown[i].text2);
        QCOMPARE(QStringLiteral(" ") + r[6] + QStringLiteral(" V   "), shown[i].text3);
        QCOMPARE(QStringLiteral(" ") + r[7] + QStringLiteral(" kHz"), shown[i].text5);
        QCOMPARE(r[5], shown[i].sensitivity);
        QCOMPARE(r[9], QStringLiteral("ja"));
        // The PWM: none sent before the change, then the scroll bar's 248 as Label5 shows it.
        QCOMPARE(r[8], i < atChange ? QString() : QStringLiteral("248"));
        QCOMPARE(QStringLiteral(" ") + r[8], i < atChange ? QStringLiteral(" ") : shown[i].pwm);
    }
    // The model's RC filter follows the PWM: ADC3 rises after the change.
    QVERIFY(rows.last()[4].toInt() > rows.first()[4].toInt() + 500);
    // And the chart has the step to 248.
    const TimeRange all{history->store().ticks().front().sessionMs,
                        history->store().ticks().back().sessionMs};
    const ChartScale pwmScale(all, {0, 255, 85}, QRectF(0, 0, 1000, 255));
    const auto steps = ChartColumns(history->store(), pwmScale).lines(Series::Pwm, pwmScale);
    QCOMPARE(steps.size(), std::size_t(1));
    QCOMPARE(steps[0].back().y(), 255.0 - 248);
}

void TestHistoryWindow::recordingIntoVanishingFolderStops() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("stick"));
    QVERIFY(QDir().mkdir(folder));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    panel.pressOpenCom();
    QVERIFY(history->startRecording(folder + QStringLiteral("/a.csv")));
    QVERIFY(panel.waitForTicks(2));
#ifdef Q_OS_WIN
    // Windows deletes no file open without leave to delete it, and so not its folder: the
    // recording keeps both and goes on.
    const QString file = folder + QStringLiteral("/a.csv");
    QVERIFY(!QFile::remove(file));
    QVERIFY(!QDir(folder).removeRecursively());
    const qint64 size = QFileInfo(file).size();
    QVERIFY(size > 0);
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(file).size() > size; }, 5000));
    QVERIFY(history->recording());
    QVERIFY(!panel.form.findChild<QMessageBox *>(QStringLiteral("recordingFailure")));
    QSKIP("Windows keeps a recording's folder while the recording writes into it: the folder "
          "cannot vanish there");
#endif
    QVERIFY(QDir(folder).removeRecursively());

    QMessageBox *box = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            box = panel.form.findChild<QMessageBox *>(QStringLiteral("recordingFailure"));
            return box && box->isVisible();
        },
        5000));
    QVERIFY2(box->text().contains(QStringLiteral("nicht mehr da")), qPrintable(box->text()));
    QVERIFY(box->text().contains(QStringLiteral("Die Anzeige läuft weiter")));
    QVERIFY(!history->recording());
    QCOMPARE(history->recordingAction()->text(), QStringLiteral("Aufzeichnung starten…"));
    // The panel polls on with the message still open.
    const int polls = panel.sim.events().count(QStringLiteral("in 0x38"));
    QVERIFY(QTest::qWaitFor(
        [&] { return panel.sim.events().count(QStringLiteral("in 0x38")) >= polls + 2; }, 5000));
    QVERIFY(box->isVisible());
    QVERIFY(!QFile::exists(folder));
}

void TestHistoryWindow::timeConstantOfTheSimulator() {
    // tiny13-sim's RC filter at 3 s; the PWM stepped to its end after a few ticks.
    PanelOnSim panel({"--seed", "7", "--rc-tau", "3"});
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    panel.pressOpenCom();
    QVERIFY(panel.waitForTicks(3, 10000));
    panel.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel.form));
    panel.pwm()->setFocus();
    QTest::keyClick(panel.pwm(), Qt::Key_End); // 248
    const std::size_t atStep = history->store().size();
    // Five time constants and more after it.
    QVERIFY(panel.waitForTicks(atStep + 16, 30000));
    QVERIFY(panel.showHistory());
    HistoryWindow *window = history->window();
    HistoryChartWidget *chart = window->chart();
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pause")), Qt::LeftButton);

    // Measured at the step, in the view.
    const std::int64_t stepMs = history->store().ticks()[atStep].sessionMs;
    const ChartScale time(chart->view().visibleRange(), {},
                          ChartFrame::plotIn(chart->size(), chart->fontMetrics()));
    chart->measureTimeConstant(time.x(stepMs));
    QVERIFY(chart->timeConstant());
    const auto &tc = chart->timeConstant()->timeConstant;
    QVERIFY2(tc, qPrintable(chart->timeConstant()->reason));
    QVERIFY2(std::abs(tc->tauSeconds - 3) <= 0.3, qPrintable(QString::number(tc->tauSeconds)));
    QCOMPARE(tc->pwmTo, 248);
    QVERIFY(std::abs(tc->endVolts - 248 / 255.0 * 5) < 0.05);
}

void TestHistoryWindow::closing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    PanelOnSim panel(kModelBoard);
    QVERIFY(panel.ready());
    HistoryController *history = panel.history;
    QVERIFY(panel.showLiveHistory());
    // Closing the history leaves the panel polling.
    history->window()->close();
    const std::size_t before = history->store().size();
    QVERIFY(panel.waitForTicks(before + 2));
    QVERIFY(panel.form.isVisible());

    history->openHistory();
    QVERIFY(history->startRecording(path));
    QVERIFY(panel.waitForTicks(before + 4));
    // Closing the panel closes the history and ends the recording; the port is closed.
    panel.form.close();
    QVERIFY(!history->window()->isVisible());
    QVERIFY(!history->recording());
    QVERIFY(QTest::qWaitFor([&] { return panel.sim.events().last() == "hangup"; }, 3000));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray all = file.readAll();
    QVERIFY(all.endsWith("\r\n"));
    QVERIFY(csvRows(path).size() >= 2);
    // Nothing is recorded after the close.
    const std::size_t rows = std::size_t(csvRows(path).size());
    QTest::qWait(1500);
    QCOMPARE(std::size_t(csvRows(path).size()), rows);
}

void TestHistoryWindow::spanBoxNamesTheSpan_data() {
    // The span zoomed into (half the whole session's) in seconds, and what the box calls it.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    const qint64 h = 3600;
    QTest::newRow("days and hours") << 76 * h << QStringLiteral("3 Tage 4 h");
    QTest::newRow("one day") << 24 * h << QStringLiteral("1 Tag");
    QTest::newRow("one day and 23 hours") << 47 * h << QStringLiteral("1 Tag 23 h");
    QTest::newRow("two days") << 48 * h << QStringLiteral("2 Tage");
    QTest::newRow("ten days and an hour") << 241 * h << QStringLiteral("10 Tage 1 h");
    QTest::newRow("hours and minutes") << 23 * h + 59 * 60 << QStringLiteral("23 h 59 min");
    QTest::newRow("minutes and seconds") << h - 1 << QStringLiteral("59 min 59 s");
}

void TestHistoryWindow::spanBoxNamesTheSpan() {
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    // Two ticks twice the span apart; the whole session, then one step of zoom: half of it.
    HistoryStore store;
    TickReadings r;
    r.adc2 = r.adc3 = r.freq = 100;
    for (const qint64 ms : {qint64(0), 2 * seconds * 1000})
        store.append(makeHistoryTick(r, std::nullopt, ms, ms));
    HistoryWindow window(store);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *box = window.findChild<QComboBox *>(QStringLiteral("historySpan"));
    box->setCurrentIndex(box->findText(QStringLiteral("Ganze Sitzung")));
    QTest::keyClick(&window, Qt::Key_Plus);
    QCOMPARE(window.chart()->view().shownSpanMs(), seconds * 1000);
    const QString want = QStringLiteral("Eigener Zeitraum: ") + text;
    QVERIFY2(box->currentText() == want,
             qPrintable(QStringLiteral("the span box says \"%1\" for %2 s, not \"%3\" (days "
                                       "with every hour again beside them?)")
                            .arg(box->currentText())
                            .arg(seconds)
                            .arg(want)));
}

QTEST_MAIN(TestHistoryWindow)
#include "test_history_window.moc"
