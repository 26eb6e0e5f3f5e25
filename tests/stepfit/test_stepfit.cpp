// SPDX-License-Identifier: MIT
// The time constant of the RC filter on ADC3, measured on the simulated board's model as the
// panel polls it: found within 10 % at several settings of --rc-tau, up and down, wherever the
// step falls between two ticks, near a step or between two cursors; the fit against an exact
// exponential; and each reason a step gets instead of a number.
#include "boardsteps.h"
#include "exponentialfit.h"
#include "stepresponse.h"

#include <QTest>

#include <cmath>

using namespace boardsteps;

namespace {

// The view's window around the whole run.
StepWindow wholeRun(const HistoryStore &store) {
    return {0, store.ticks().back().sessionMs, store.size(), StepWindow::Edges::View};
}

} // namespace

class TestStepFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void exactExponential();
    void timeConstantOfTheBoard_data();
    void timeConstantOfTheBoard();
    void betweenTheCursors();
    void reasons_data();
    void reasons();
    void text_data();
    void text();
};

void TestStepFit::exactExponential() {
    std::vector<double> t, y;
    for (int i = 0; i < 12; ++i) {
        t.push_back(1.1 * i);
        y.push_back(4.0 - 3.0 * std::exp(-1.1 * i / 2.5));
    }
    const auto fit = fitExponential(t, y, 0.05, 200);
    QVERIFY(fit);
    QVERIFY2(std::abs(fit->tau - 2.5) < 1e-4, qPrintable(QString::number(fit->tau)));
    QVERIFY(std::abs(fit->level - 4.0) < 1e-6);
    QVERIFY(std::abs(fit->amplitude + 3.0) < 1e-6);
    QVERIFY(fit->rms < 1e-6);
    QVERIFY(!fit->atShortest && !fit->atLongest);
    QVERIFY(!fitExponential({0, 1}, {1, 2}, 0.1, 10));
}

void TestStepFit::timeConstantOfTheBoard_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<double>("tau");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("phase"); // where the step falls between two ticks
    for (const double tau : {1.0, 4.0})
        for (const auto &[from, to] : {std::pair{20, 230}, std::pair{240, 60}})
            for (const double phase : {0.1, 0.5, 0.95})
                QTest::addRow("tau %g, %d to %d, at %g", tau, from, to, phase)
                    << QStringLiteral("--seed 3 --rc-tau %1").arg(tau) << tau << from << to
                    << phase;
    // Today's filter, a quarter of a tick: still seen in the two readings after a full step.
    QTest::newRow("the default, 0.5 s") << QString() << 0.5 << 1 << 248 << 0.5;
}

void TestStepFit::timeConstantOfTheBoard() {
    QFETCH(QString, options);
    QFETCH(double, tau);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, phase);
    // Settled at `from`, then the step, then long enough to settle again.
    const double stepAt = 30 * 1.1 + phase * 1.1;
    const HistoryStore store =
        boardHistory({options.toStdString(), {{0, from}, {stepAt, to}}, stepAt + 10 * tau + 10});
    QVERIFY(!store.empty());
    const StepMeasurement m =
        measureStepNear(store, std::llround(stepAt * 1000), 3000, wholeRun(store));
    QVERIFY2(m.timeConstant, qPrintable(m.reason));
    const TimeConstant &tc = *m.timeConstant;
    QVERIFY2(std::abs(tc.tauSeconds - tau) <= 0.1 * tau,
             qPrintable(QStringLiteral("τ %1 s for %2 s").arg(tc.tauSeconds).arg(tau)));
    // The levels, as the filter gives them: the PWM's share of 5 V.
    QVERIFY2(std::abs(tc.startVolts - from / 255.0 * 5) < 0.03,
             qPrintable(QString::number(tc.startVolts)));
    QVERIFY2(std::abs(tc.endVolts - to / 255.0 * 5) < 0.03,
             qPrintable(QString::number(tc.endVolts)));
    QCOMPARE(tc.pwmFrom, from);
    QCOMPARE(tc.pwmTo, to);
    // The step placed between the two ticks around it, near where it was.
    QVERIFY2(std::abs(double(tc.stepMs) / 1000 - stepAt) <= 1.1,
             qPrintable(QString::number(tc.stepMs)));
    QCOMPARE(tc.voltsAt(tc.stepMs), tc.startVolts);
    const double at63 = tc.voltsAt(tc.stepMs + std::llround(tc.tauSeconds * 1000));
    QVERIFY(std::abs(at63 - (tc.startVolts + 0.632 * (tc.endVolts - tc.startVolts))) < 0.01);
}

void TestStepFit::betweenTheCursors() {
    // Two steps; the cursors around the second measure it alone.
    const HistoryStore store = boardHistory({"--rc-tau 2", {{0, 30}, {20.3, 200}, {50.6, 90}}, 80});
    const StepWindow cursors{45'100, 79'200, store.size(), StepWindow::Edges::Cursors};
    const StepMeasurement m = measureStepWithin(store, cursors);
    QVERIFY2(m.timeConstant, qPrintable(m.reason));
    QVERIFY2(std::abs(m.timeConstant->tauSeconds - 2) <= 0.2,
             qPrintable(QString::number(m.timeConstant->tauSeconds)));
    QCOMPARE(m.timeConstant->pwmFrom, 200);
    QCOMPARE(m.timeConstant->pwmTo, 90);
    // Around both: which one is meant is not said.
    const StepMeasurement both =
        measureStepWithin(store, {5000, 79'200, store.size(), StepWindow::Edges::Cursors});
    QCOMPARE(both.problem, StepProblem::SeveralSteps);
}

void TestStepFit::reasons_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QList<double>>("steps"); // moment, setting, moment, setting ...
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QList<qint64>>("window"); // from, to in ms; 0, 0: the whole run
    QTest::addColumn<bool>("cursors");
    QTest::addColumn<int>("silentFrom");      // ticks from here on silent; -1: none
    QTest::addColumn<int>("interference");    // counts of ADC3 noise, every other tick
    QTest::addColumn<int>("sensitivityFrom"); // ×10 from this tick on; -1: never
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("says");
    const QList<qint64> whole{0, 0};
    QTest::newRow("no step near") << "--rc-tau 2" << QList<double>{0, 30, 20.3, 200} << 60.0
                                  << QList<qint64>{0, 60'000} << false << -1 << 0 << -1
                                  << int(StepProblem::NoStep) << "keine Stufe";
    QTest::newRow("too small") << "--rc-tau 2" << QList<double>{0, 100, 20.3, 101} << 60.0 << whole
                               << false << -1 << 0 << -1 << int(StepProblem::TooSmall)
                               << "zu klein: ADC3 ändert sich nur um 0,0";
    QTest::newRow("too noisy") << "--rc-tau 2" << QList<double>{0, 100, 20.3, 130} << 60.0 << whole
                               << false << -1 << 40 << -1 << int(StepProblem::TooNoisy)
                               << "schwankt zu stark";
    QTest::newRow("too fast") << "--rc-tau 0.1" << QList<double>{0, 20, 20.3, 230} << 60.0 << whole
                              << false << -1 << 0 << -1 << int(StepProblem::TooFast)
                              << "schneller, als gemessen wird (alle 1,1 s)";
    QTest::newRow("cut off by the view")
        << "--rc-tau 4" << QList<double>{0, 20, 20.3, 230} << 60.0 << QList<qint64>{0, 26'400}
        << false << -1 << 0 << -1 << int(StepProblem::CutByView) << "Ausschnitt endet";
    QTest::newRow("cut off by the second cursor")
        << "--rc-tau 4" << QList<double>{0, 20, 20.3, 230} << 60.0 << QList<qint64>{11'000, 26'400}
        << true << -1 << 0 << -1 << int(StepProblem::CutByCursor) << "zweite Cursor";
    QTest::newRow("the view begins at the step")
        << "--rc-tau 2" << QList<double>{0, 20, 20.3, 230} << 60.0 << QList<qint64>{20'900, 60'000}
        << false << -1 << 0 << -1 << int(StepProblem::NoLevelBefore) << "Vor der Stufe";
    QTest::newRow("not settled at the newest tick")
        << "--rc-tau 4" << QList<double>{0, 20, 20.3, 230} << 26.0 << whole << false << -1 << 0
        << -1 << int(StepProblem::NotSettledYet) << "noch nicht eingeschwungen";
    QTest::newRow("the next step too soon")
        << "--rc-tau 4" << QList<double>{0, 20, 20.3, 230, 25.0, 100} << 80.0 << whole << false
        << -1 << 0 << -1 << int(StepProblem::NextStepTooSoon) << "nächste Stufe";
    QTest::newRow("the board silent after the step")
        << "--rc-tau 2" << QList<double>{0, 20, 20.3, 230} << 60.0 << whole << false << 20 << 0
        << -1 << int(StepProblem::TooFewReadings) << "nicht geantwortet";
    QTest::newRow("the sensitivity changed")
        << "--rc-tau 2" << QList<double>{0, 20, 20.3, 30} << 60.0 << whole << false << -1 << 0 << 22
        << int(StepProblem::SensitivityChanged) << "Empfindlichkeit";
    QTest::newRow("no step between the cursors")
        << "--rc-tau 2" << QList<double>{0, 20, 20.3, 230} << 60.0 << QList<qint64>{25'000, 50'000}
        << true << -1 << 0 << -1 << int(StepProblem::NoStep) << "Zwischen den Cursorn";
}

void TestStepFit::reasons() {
    QFETCH(QString, options);
    QFETCH(QList<double>, steps);
    QFETCH(double, seconds);
    QFETCH(QList<qint64>, window);
    QFETCH(bool, cursors);
    QFETCH(int, silentFrom);
    QFETCH(int, interference);
    QFETCH(int, sensitivityFrom);
    QFETCH(int, problem);
    QFETCH(QString, says);
    Run run{options.toStdString(), {}, seconds};
    for (qsizetype i = 0; i + 1 < steps.size(); i += 2)
        run.steps.push_back({steps[i], int(steps[i + 1])});
    run.silent = [silentFrom](int i) { return silentFrom >= 0 && i >= silentFrom; };
    run.interference = [interference](int i) { return i % 2 ? interference : 0; };
    run.sensitivity = [sensitivityFrom](int i) {
        return sensitivityFrom >= 0 && i >= sensitivityFrom ? 10 : 1;
    };
    const HistoryStore store = boardHistory(run);
    QVERIFY(!store.empty());
    StepWindow w = wholeRun(store);
    if (window[1] != 0) {
        w.fromMs = window[0];
        w.toMs = window[1];
    }
    w.edges = cursors ? StepWindow::Edges::Cursors : StepWindow::Edges::View;
    // Near the first step, or, where nothing is near, a minute after the run began.
    const std::int64_t near = problem == int(StepProblem::NoStep) && !cursors
                                  ? 45'000
                                  : std::llround(steps.value(2) * 1000);
    const StepMeasurement m =
        cursors ? measureStepWithin(store, w) : measureStepNear(store, near, 3000, w);
    QVERIFY2(!m.timeConstant, qPrintable(m.text()));
    QCOMPARE(int(m.problem), problem);
    QVERIFY2(m.reason.contains(says), qPrintable(m.reason));
    QCOMPARE(m.text(), m.reason);
}

void TestStepFit::text_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << 1.1834 << "τ ≈ 1,18 s";
    QTest::newRow("tens") << 12.34 << "τ ≈ 12,3 s";
    QTest::newRow("hundreds") << 123.4 << "τ ≈ 123 s";
    QTest::newRow("a fraction") << 0.504 << "τ ≈ 0,50 s";
}

void TestStepFit::text() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(timeConstantText(seconds), text);
}

QTEST_APPLESS_MAIN(TestStepFit)
#include "test_stepfit.moc"
