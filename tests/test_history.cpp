// SPDX-License-Identifier: MIT
// The history's logic: ticks from the recording stand-in through the measurement cycle into the
// store, and from there to the chart's points and the CSV rows; the recording's file.
#include "backgroundrecording.h"
#include "fake_tarvos.h"
#include "historychart.h"
#include "historycsv.h"
#include "historystore.h"
#include "measurementcycle.h"
#include "recording.h"
#include "ticks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <clocale>
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// One tick of the table: the reply bytes the board gives, the sensitivity, the PWM setting
// last sent.
struct TickCase {
    std::vector<int> replies;
    int sensitivity;
    std::optional<int> pwm;
};

// Answers, a silent board, sensitivity and PWM changes, a reply cut short after ADC2's two bytes
// and ADC3's high byte (which alone makes a plausible 767).
const std::vector<TickCase> kTable{
    {tickReplies(1023, 512, 1234), 1, std::nullopt},
    {{}, 1, std::nullopt},
    {tickReplies(0, 1000, 258), 2, 17},
    {{2, 0, 3}, 2, 17},
    {tickReplies(100, 1023, 65535), 2, 200},
};
constexpr std::int64_t kTickMs = 1100;

// A folder that can vanish under a recording, as a USB stick pulled out does, in a temporary
// folder of its own.
struct Stick {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("stick"));
    bool made = QDir().mkdir(folder);
};

// 22.12.2026 10:00:00 UTC.
std::int64_t startWallMs() {
    return QDateTime(QDate(2026, 12, 22), QTime(10, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

HistoryStore runTable() {
    HistoryStore store;
    std::int16_t adc3value = 0;
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        fake::reset();
        fake::queueReplies(kTable[i].replies);
        TickRecord tick;
        runTick(tick, kTable[i].sensitivity, adc3value);
        const std::int64_t ms = std::int64_t(i) * kTickMs;
        store.append(makeHistoryTick(tick.readings, kTable[i].pwm, startWallMs() + ms, 5000 + ms));
    }
    return store;
}

// The chart of the table: 1100 ms are 110 pixels, the lane 100 pixels high from 0 to 10.
const TimeRange kTime{5000, 5000 + 4 * kTickMs};
const QRectF kRect(0, 0, 440, 100);
double yOf(double value) {
    return 100 - value * 10;
}

bool samePoints(const std::vector<Polyline> &got, const std::vector<Polyline> &want) {
    if (got.size() != want.size())
        return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (got[i].size() != want[i].size())
            return false;
        for (std::size_t j = 0; j < got[i].size(); ++j)
            if (std::abs(got[i][j].x() - want[i][j].x()) > 0.01 ||
                std::abs(got[i][j].y() - want[i][j].y()) > 0.01)
                return false;
    }
    return true;
}

QString describe(const std::vector<Polyline> &lines) {
    QStringList parts;
    for (const Polyline &l : lines) {
        QStringList pts;
        for (const QPointF &p : l)
            pts << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
        parts << pts.join(QLatin1Char(' '));
    }
    return parts.join(QStringLiteral(" | "));
}

// The C library's locale too, so a stray printf-style format would show.
void setCLocale(const QString &name) {
    if (name == QLatin1String("C"))
        std::setlocale(LC_ALL, "C");
    else if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        std::setlocale(LC_ALL, "German_Germany.1252");
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    void init() { fake::reset(); }
    void cleanup() {
        QLocale::setDefault(QLocale::c());
        std::setlocale(LC_ALL, "C");
    }

    void readingsTellMissingReplies();
    void frequencyAfterAShortFirstAnswer();
    void chartPoints_data();
    void chartPoints();
    void csvRows_data();
    void csvRows();
    void thinningKeepsPeaks();
    void nearestTick();
    void dayFitsInAFewMegabytes();
    void summaryAgreesWithTheTicks_data();
    void summaryAgreesWithTheTicks();
    void markLabelsNeverOverlap();
    void recordingWritesEachRowThrough();
    void recordingIntoVanishedFolderStops();
    void secondRecordingIntoOneFileIsRefused();
    void backgroundRecordingNeverWaitsForTheDisk();
    void backgroundRecordingReportsAFailureOnce();
    void recordingThatCannotStart_data();
    void recordingThatCannotStart();
};

void TestHistory::readingsTellMissingReplies() {
    const HistoryStore store = runTable();
    const auto &t = store.ticks();
    QCOMPARE(t.size(), kTable.size());
    QCOMPARE(answerOf(t[0]), Answer::Full);
    QCOMPARE(t[0].adc2Counts(), std::optional(1023));
    QCOMPARE(t[0].freqKHz(), std::optional(1234));
    // Silent: every read gave -1, so the numbers were -257; none of them is kept.
    QCOMPARE(answerOf(t[1]), Answer::None);
    QCOMPARE(t[1].adc2Counts(), std::nullopt);
    QCOMPARE(t[1].adc3ShownVolts(), std::nullopt);
    QCOMPARE(t[1].freqKHz(), std::nullopt);
    QCOMPARE(answerOf(t[3]), Answer::Partial);
    QCOMPARE(t[3].adc2Counts(), std::optional(512));
    QCOMPARE(t[3].adc3Counts(), std::nullopt); // 3 * 256 - 1 is no reading
    QCOMPARE(t[4].freqKHz(), std::optional(65535));
    QCOMPARE(t[4].pwmSetting(), std::optional(200));
    QCOMPARE(t[0].pwmSetting(), std::nullopt);
}

void TestHistory::frequencyAfterAShortFirstAnswer() {
    // The first frequency answer lacks its third byte: the second may be shifted by a late
    // byte, so it is no reading, though its own bytes came.
    fake::queueReplies({0, 100, 0, 200, 1, 2, -1, 1, 2, 0});
    TickRecord tick;
    std::int16_t adc3value = 0;
    runTick(tick, 3, adc3value);
    const TickReadings &got = tick.readings;
    QCOMPARE(got.adc2, std::optional<std::int32_t>(100));
    QCOMPARE(got.adc3, std::optional<std::int32_t>(200));
    QCOMPARE(got.freq, std::nullopt);
    QCOMPARE(got.sensitivity, 3);
    QCOMPARE(answerOf(makeHistoryTick(got, std::nullopt, 0, 0)), Answer::Partial);
}

void TestHistory::chartPoints_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << QStringLiteral("C");
    QTest::newRow("German") << QStringLiteral("de_DE");
}

void TestHistory::chartPoints() {
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    setCLocale(locale);
    const HistoryStore store = runTable();
    const ChartScale scale(kTime, {0, 10, 2}, kRect);

    // ADC2: 5 V alone before the silent tick, then 0 V, 2.50 V (512 counts), 0.49 V.
    QVERIFY2(
        samePoints(lanePolylines(store, Lane::Adc2, kTime, scale),
                   {{{0, yOf(5)}},
                    {{220, yOf(0)}, {330, yOf(512 * 5 / 1023.0)}, {440, yOf(100 * 5 / 1023.0)}}}),
        qPrintable(describe(lanePolylines(store, Lane::Adc2, kTime, scale))));
    // ADC3 as shown: 2.50 V; gap; 1000 counts at sensitivity 2 = 9.78 V; gap; 10 V.
    QVERIFY2(samePoints(lanePolylines(store, Lane::Adc3, kTime, scale),
                        {{{0, yOf(512 * 5 / 1023.0)}}, {{220, yOf(10000 / 1023.0)}}, {{440, 0}}}),
             qPrintable(describe(lanePolylines(store, Lane::Adc3, kTime, scale))));
    // The frequency on a scale of 0 to 70000.
    const ChartScale freqScale(kTime, {0, 70000, 10000}, kRect);
    QVERIFY2(
        samePoints(
            lanePolylines(store, Lane::Freq, kTime, freqScale),
            {{{0, 100 - 1234 / 700.0}}, {{220, 100 - 258 / 700.0}}, {{440, 100 - 65535 / 700.0}}}),
        qPrintable(describe(lanePolylines(store, Lane::Freq, kTime, freqScale))));
    // PWM on 0 to 255: none sent for two ticks, then 17 held, then a step to 200.
    const ChartScale pwmScale(kTime, {0, 255, 85}, kRect);
    const double y17 = 100 - 17 * 100 / 255.0, y200 = 100 - 200 * 100 / 255.0;
    QVERIFY2(samePoints(pwmSteps(store, kTime, pwmScale), {{{220, y17}, {440, y17}, {440, y200}}}),
             qPrintable(describe(pwmSteps(store, kTime, pwmScale))));
    // The sensitivity went from 1 to 2 at the third tick.
    const auto marks = sensitivityMarks(store, kTime, scale);
    QCOMPARE(marks.size(), std::size_t(1));
    QCOMPARE(marks[0].x, 220.0);
    QCOMPARE(marks[0].sensitivity, 2);
    // The lanes' scales: ADC3 from 0 to its 10 V, the frequency around its readings.
    const ValueRange adc3 = laneRange(store, Lane::Adc3, kTime, ValueRange{0, 5, 1});
    QCOMPARE(adc3.low, 0.0);
    QCOMPARE(adc3.high, 10.0);
    const ValueRange freq = laneRange(store, Lane::Freq, kTime);
    // 258 to 65535 kHz, in steps of 20000 (the round step of 1, 2 or 5 above a fifth).
    QCOMPARE(freq.low, 0.0);
    QCOMPARE(freq.high, 80000.0);
    QCOMPARE(freq.step, 20000.0);
}

void TestHistory::csvRows_data() {
    chartPoints_data();
}

void TestHistory::csvRows() {
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    setCLocale(locale);
    const HistoryStore store = runTable();

    QCOMPARE(historycsv::fileStart(),
             QByteArray("\xEF\xBB\xBF"
                        "Datum und Uhrzeit;Sekunden;ADC2 Z\xC3\xA4hlwert;ADC2 (V);ADC3 "
                        "Z\xC3\xA4hlwert;Empfindlichkeit;ADC3 angezeigt (V);Frequenz "
                        "(kHz);PWM;Antwort\r\n"));
    const QList<QByteArray> want{
        "\"22.12.2026 10:00:00,000\";\"0,000\";1023;\"5,00\";512;1;\"2,50\";1234;;ja\r\n",
        "\"22.12.2026 10:00:01,100\";\"1,100\";;;;1;;;;nein\r\n",
        "\"22.12.2026 10:00:02,200\";\"2,200\";0;\"0,00\";1000;2;\"9,78\";258;17;ja\r\n",
        "\"22.12.2026 10:00:03,300\";\"3,300\";512;\"2,50\";;2;;;17;teilweise\r\n",
        "\"22.12.2026 10:00:04,400\";\"4,400\";100;\"0,49\";1023;2;\"10,00\";65535;200;ja\r\n",
    };
    QCOMPARE(store.size(), std::size_t(want.size()));
    for (qsizetype i = 0; i < want.size(); ++i)
        QCOMPARE(historycsv::row(store.ticks()[std::size_t(i)], 5000, QTimeZone::utc()), want[i]);
    // Seconds count from the origin given, the clock is the zone's.
    QCOMPARE(historycsv::row(store.ticks()[0], 6100, QTimeZone(3600)).left(34),
             QByteArray("\"22.12.2026 11:00:00,000\";\"-1,100\""));
}

void TestHistory::thinningKeepsPeaks() {
    // 1000 ticks at 1 V across 10 pixels, one of them at 5 V.
    HistoryStore store;
    for (int i = 0; i < 1000; ++i) {
        TickReadings r;
        r.adc2 = i == 555 ? 1023 : 205;
        r.adc3 = r.freq = 0;
        store.append(makeHistoryTick(r, std::nullopt, 0, i * 10));
    }
    const TimeRange time{0, 9990};
    const ChartScale scale(time, {0, 5, 1}, QRectF(0, 0, 10, 100));
    const auto lines = lanePolylines(store, Lane::Adc2, time, scale);
    QCOMPARE(lines.size(), std::size_t(1));
    QVERIFY2(lines[0].size() <= 40, qPrintable(QString::number(lines[0].size())));
    const bool peak = std::any_of(lines[0].begin(), lines[0].end(),
                                  [](const QPointF &p) { return std::abs(p.y()) < 0.01; });
    QVERIFY(peak);
    QCOMPARE(lines[0].front().x(), 0.0);
    QVERIFY(std::abs(lines[0].back().x() - 10) < 0.01);
}

void TestHistory::nearestTick() {
    const HistoryStore store = runTable();
    QCOMPARE(store.nearest(0), std::optional<std::size_t>(0));
    QCOMPARE(store.nearest(5000 + 1600), std::optional<std::size_t>(1));
    QCOMPARE(store.nearest(5000 + 1700), std::optional<std::size_t>(2));
    QCOMPARE(store.nearest(99999), std::optional<std::size_t>(4));
    QCOMPARE(HistoryStore().nearest(0), std::nullopt);
}

void TestHistory::dayFitsInAFewMegabytes() {
    // 24 hours of 1100 ms ticks.
    QVERIFY(sizeof(HistoryTick) * 78545 <= 3 * 1024 * 1024);
    // And a year (28.7 million ticks) well under a GiB, with its summary.
    QVERIFY(sizeof(HistoryTick) * 28'669'091 * 4 / 3 < 1024.0 * 1024 * 1024);
}

// A long session: the potentiometer's sweep, a PWM that steps, the sensitivity moved now and
// then, silent stretches and partial answers; `seed` varies where they fall.
HistoryStore longSession(int ticks, unsigned seed) {
    HistoryStore store;
    unsigned state = seed;
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    int sensitivity = 1;
    for (int i = 0; i < ticks; ++i) {
        TickReadings r;
        const int silent = next() % 997;
        if (silent > 3) { // now and then a tick or a stretch without an answer
            r.adc2 = int(511 + 511 * std::sin(i / 500.0)) + int(next() % 5);
            r.adc3 = (i / 3000 % 5) * 200 + int(next() % 30);
            r.freq = silent == 4 ? std::nullopt : std::optional(990 + int(next() % 20));
        }
        if (next() % 4000 == 0)
            sensitivity = 1 + int(next() % 50);
        r.sensitivity = sensitivity;
        const int pwm = i < 50 ? 0 : 1 + (i / 7000) % 248;
        store.append(
            makeHistoryTick(r, pwm ? std::optional(pwm) : std::nullopt, 0, std::int64_t(i) * 1100));
    }
    return store;
}

void TestHistory::summaryAgreesWithTheTicks_data() {
    QTest::addColumn<int>("fromTick");
    QTest::addColumn<int>("toTick");
    QTest::addColumn<int>("widthPx");
    QTest::newRow("whole session") << 0 << 199'999 << 1000;
    QTest::newRow("inside, unaligned") << 12'345 << 187'654 << 700;
    QTest::newRow("a few ticks a pixel") << 5'003 << 9'001 << 900;
    QTest::newRow("narrow") << 100'001 << 160'007 << 37;
}

void TestHistory::summaryAgreesWithTheTicks() {
    QFETCH(int, fromTick);
    QFETCH(int, toTick);
    QFETCH(int, widthPx);
    static const HistoryStore store = longSession(200'000, 13);
    const auto &ticks = store.ticks();
    const TimeRange time{ticks[std::size_t(fromTick)].sessionMs,
                         ticks[std::size_t(toTick)].sessionMs};
    const ChartScale scale(time, {0, 1, 1}, QRectF(10, 0, widthPx, 100));
    const ChartColumns columns(store, scale);
    // Each series' extent over the visible ticks, as the ticks themselves give it.
    for (std::size_t k = 0; k < kSeriesCount; ++k) {
        Extent want;
        for (int i = fromTick; i <= toTick; ++i)
            if (const auto v = seriesValue(ticks[std::size_t(i)], Series(k))) {
                want.low = std::min(want.low, float(*v));
                want.high = std::max(want.high, float(*v));
            }
        const Extent got = columns.extent(Series(k));
        const Extent viaBlocks = seriesExtent(store, Series(k), time);
        QCOMPARE(got.low, want.low);
        QCOMPARE(got.high, want.high);
        QCOMPARE(viaBlocks.low, want.low);
        QCOMPARE(viaBlocks.high, want.high);
        // The lines reach both: no peak is lost.
        const ChartScale values(time, {double(want.low), double(want.high), 1}, scale.rect());
        double top = 1e9, bottom = -1e9;
        for (const Polyline &line : columns.lines(Series(k), values))
            for (const QPointF &p : line)
                if (p.x() >= scale.rect().left() && p.x() <= scale.rect().right()) {
                    top = std::min(top, p.y());
                    bottom = std::max(bottom, p.y());
                }
        QVERIFY2(std::abs(top - values.y(want.high)) < 0.01 &&
                     std::abs(bottom - values.y(want.low)) < 0.01,
                 qPrintable(QStringLiteral("series %1: %2 to %3").arg(k).arg(top).arg(bottom)));
    }
    // Every tick without an answer lies in a shaded band.
    for (int i = fromTick; i <= toTick; ++i) {
        if (answerOf(ticks[std::size_t(i)]) != Answer::None)
            continue;
        const double x = scale.x(ticks[std::size_t(i)].sessionMs);
        const bool shaded =
            std::any_of(columns.gaps().begin(), columns.gaps().end(),
                        [x](const GapBand &g) { return g.fromX <= x && x <= g.toX; });
        QVERIFY2(shaded, qPrintable(QStringLiteral("tick %1 at %2").arg(i).arg(x)));
    }
    // Every change of the sensitivity has its mark in its pixel column, or one where the view
    // holds so many ticks a pixel that one stands for several.
    for (int i = std::max(fromTick, 1); i <= toTick; ++i) {
        if (ticks[std::size_t(i)].sensitivity == ticks[std::size_t(i - 1)].sensitivity)
            continue;
        const double x = scale.x(ticks[std::size_t(i)].sessionMs);
        const bool marked =
            std::any_of(columns.marks().begin(), columns.marks().end(),
                        [x](const SensitivityMark &m) { return std::abs(m.x - x) <= 1; });
        QVERIFY2(marked, qPrintable(QStringLiteral("change at tick %1").arg(i)));
    }
    // The work is the pixels', not the ticks': a few items a column and the blocks at the edges.
    const std::size_t visible = std::size_t(toTick - fromTick + 1);
    QVERIFY2(columns.itemsRead() <= std::min(visible + 2, std::size_t(16 * widthPx + 4096)),
             qPrintable(QStringLiteral("%1 items read").arg(columns.itemsRead())));
}

void TestHistory::markLabelsNeverOverlap() {
    // Six pixels a character; a lane from 0 to 200.
    const auto width = [](const QString &s) { return 6.0 * s.size(); };
    const std::vector<SensitivityMark> marks{
        {10, 2, 1},  {14, 5, 2}, {18, 10, 5}, // dragged: one label, from 1 to 10
        {80, 3, 10},                          // alone
        {94, 4, 3},                           // too close for two labels: with it
        {196, 7, 4},                          // no room before the edge
    };
    const std::vector<MarkLabel> labels = markLabels(marks, 200, width);
    QStringList texts;
    for (const MarkLabel &l : labels)
        texts << l.text;
    QCOMPARE(texts, (QStringList{QStringLiteral("×1→×10"), QStringLiteral("×10→×4")}));
    for (std::size_t i = 1; i < labels.size(); ++i)
        QVERIFY(labels[i - 1].x + width(labels[i - 1].text) < labels[i].x);
    QVERIFY(labels.back().x + width(labels.back().text) <= 200);
}

void TestHistory::recordingWritesEachRowThrough() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aufzeichnung.csv"));
    const HistoryStore store = runTable();
    Recording rec;
    QVERIFY(rec.start(path, 5000));
    QVERIFY(rec.active());
    QByteArray want = historycsv::fileStart();
    for (const HistoryTick &t : store.ticks()) {
        QVERIFY(rec.append(t));
        want += historycsv::row(t, 5000);
        // On the disk while the recording still runs.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), want);
    }
    rec.stop();
    QVERIFY(!rec.active());
    QVERIFY(!rec.append(store.ticks()[0]));
}

// Two recordings given one file name: the second is refused (a lock on Linux, the share mode
// on Windows) before it empties the file, and the first's rows stay whole.
void TestHistory::secondRecordingIntoOneFileIsRefused() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    const HistoryStore store = runTable();
    Recording first;
    QVERIFY(first.start(path, 0));
    QVERIFY(first.append(store.ticks()[0]));
    Recording second;
    QVERIFY2(!second.start(path, 0), "a second recording into the same file started");
    QVERIFY2(second.error().contains(QStringLiteral("schon von einer anderen Aufzeichnung")),
             qPrintable(second.error()));
    QVERIFY(first.append(store.ticks()[1]));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), historycsv::fileStart() + historycsv::row(store.ticks()[0], 0) +
                                 historycsv::row(store.ticks()[1], 0));
    file.close();
    // Once the first has ended, the file is free.
    first.stop();
    QVERIFY2(second.start(path, 0), qPrintable(second.error()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), historycsv::fileStart());
}

void TestHistory::recordingIntoVanishedFolderStops() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps an open file and its folder from being deleted");
#endif
    const Stick stick;
    QVERIFY(stick.made);
    const QString &folder = stick.folder;
    const QString path = folder + QStringLiteral("/a.csv");
    const HistoryStore store = runTable();
    Recording rec;
    QVERIFY(rec.start(path, 0));
    QVERIFY(rec.append(store.ticks()[0]));
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(!rec.append(store.ticks()[1]));
    QVERIFY(!rec.active());
    QVERIFY2(rec.error().contains(QStringLiteral("nicht mehr da")), qPrintable(rec.error()));
    QVERIFY(!QFile::exists(path)); // nothing wrote it anew
}

void TestHistory::backgroundRecordingNeverWaitsForTheDisk() {
#ifdef Q_OS_WIN
    QSKIP("a named pipe is a POSIX thing");
#else
    // A pipe whose reader does not read stands for a disk that stalls: once its buffer is full
    // every write waits. The appends must not.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("stalled")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    BackgroundRecording rec;
    QString error;
    QVERIFY2(rec.start(QFile::decodeName(fifo), 0, &error), qPrintable(error));
    const HistoryStore store = runTable();
    QByteArray want = historycsv::fileStart();
    for (int i = 0; i < 4000; ++i) { // about 300 KB, several times the pipe's buffer
        const HistoryTick &t = store.ticks()[std::size_t(i) % store.size()];
        rec.append(t);
        want += historycsv::row(t, 0);
    }
    // Here only because no append waited; now let the "disk" go on.
    QByteArray got;
    char buffer[65536];
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
                got.append(buffer, n);
            return got.size() >= want.size();
        },
        20000));
    rec.stop();
    ::close(reader);
    QCOMPARE(got, want);
#endif
}

void TestHistory::backgroundRecordingReportsAFailureOnce() {
#ifdef Q_OS_WIN
    QSKIP("Windows keeps an open file and its folder from being deleted");
#endif
    const Stick stick;
    QVERIFY(stick.made);
    const QString &folder = stick.folder;
    BackgroundRecording rec;
    QStringList reasons;
    QObject::connect(&rec, &BackgroundRecording::failed, [&](const QString &r) { reasons << r; });
    QVERIFY(rec.start(folder + QStringLiteral("/a.csv"), 0, nullptr));
    const HistoryStore store = runTable();
    rec.append(store.ticks()[0]);
    QVERIFY(rec.finish(std::chrono::seconds(5)).empty()); // the row is written
    QVERIFY(rec.start(folder + QStringLiteral("/b.csv"), 0, nullptr));
    QVERIFY(QDir(folder).removeRecursively());
    for (const HistoryTick &t : store.ticks())
        rec.append(t);
    QVERIFY(QTest::qWaitFor([&] { return !reasons.isEmpty(); }, 5000));
    QTest::qWait(100);
    QCOMPARE(reasons.size(), 1);
    QVERIFY(reasons[0].contains(QStringLiteral("nicht mehr da")));
    QVERIFY(!rec.active());
    // A new start after it works.
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(rec.start(folder + QStringLiteral("/c.csv"), 0, nullptr));
    rec.append(store.ticks()[0]);
    QVERIFY(rec.finish(std::chrono::seconds(5)).empty());
    QFile file(folder + QStringLiteral("/c.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), historycsv::fileStart() + historycsv::row(store.ticks()[0], 0));
    QCOMPARE(reasons.size(), 1);
}

// A recording that cannot begin says why in the user's words and writes nothing.
void TestHistory::recordingThatCannotStart_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the start of the message
    QTest::newRow("full disk") << "full"
                               << "Der Datenträger ist voll";
    QTest::newRow("missing folder") << "missing"
                                    << "Die Datei lässt sich nicht anlegen";
    QTest::newRow("no permission") << "forbidden"
                                   << "Keine Berechtigung";
}

void TestHistory::recordingThatCannotStart() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("a.csv"));
    if (kind == "full") {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        path = QStringLiteral("/dev/full");
    } else if (kind == "missing") {
        path = dir.filePath(QStringLiteral("nicht-da/a.csv"));
    } else {
#ifdef Q_OS_WIN
        QSKIP("a folder's permissions are not Unix ones here");
#else
        if (::geteuid() == 0) // root writes into any folder; the test command runs this as a user
            QSKIP("not checked as root");
#endif
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    });
    Recording rec;
    QVERIFY(!rec.start(path, 0));
    QVERIFY(!rec.active());
    QVERIFY2(rec.error().startsWith(reason), qPrintable(rec.error()));
}

QTEST_GUILESS_MAIN(TestHistory)
#include "test_history.moc"
