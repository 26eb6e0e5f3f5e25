// SPDX-License-Identifier: MIT
#include "boardoptions.h"
#include "boardprotocol.h"

#include <QTest>

using Bytes = std::vector<std::uint8_t>;
using Seconds = BoardModel::Seconds;

namespace {

// Feeds the bytes one by one, all at the same moment `at`, and returns the replies joined
// together. What the protocol remembers stays in `p`, so a command may be split over two calls.
// `notes` is appended to, never cleared here.
Bytes feed(BoardProtocol &p, const Bytes &in, std::vector<std::string> *notes = nullptr,
           Seconds at = Seconds(1)) {
    Bytes out;
    for (auto b : in) {
        std::string note;
        const Bytes r = p.receive(b, at, note);
        out.insert(out.end(), r.begin(), r.end());
        // Most bytes may leave the note empty; skipping those lets a test compare the whole list
        // with just the notes it expects.
        if (notes && !note.empty())
            notes->push_back(note);
    }
    return out;
}

// Readings with known bytes: 1023 is 0x03ff, 512 is 0x0200 and 1234 is 0x04d2, which the expected
// replies show high byte first.
BoardModel::Options fixed() {
    BoardModel::Options o;
    o.adc2 = 1023;
    o.adc3 = 512;
    o.freq = 1234;
    return o;
}

} // namespace

// Times are handed to the model as arguments, so thirty seconds of filter settling cost no
// waiting. Tests that need a model build their own, and no state passes from one to the next.
class TestSimProtocol : public QObject {
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void pwmTakesTheNextByteWhateverItIs();
    void startSequenceIsRecognised();
    void faults_data();
    void faults();
    void rcFilterFollowsPwm();
    void rcFilterTakesItsTimeConstant_data();
    void rcFilterTakesItsTimeConstant();
    void potentiometerSweepsTheRange();
    void frequencyStaysNearItsCentre();
    void optionText_data();
    void optionText();
};

void TestSimProtocol::commands_data() {
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("ADC2") << QByteArray("\x38") << QByteArray("\x03\xff");
    // The length is given because the reply holds a zero byte, at which QByteArray would otherwise
    // end the text.
    QTest::newRow("ADC3") << QByteArray("\x39") << QByteArray("\x02\x00", 2);
    // The frequency reply has three bytes, the high and low byte of 1234 and then a zero, where an
    // ADC reply has two.
    QTest::newRow("freq") << QByteArray("\xf9") << QByteArray("\x04\xd2\x00", 3);
    QTest::newRow("other bytes ignored") << QByteArray("\x00\x07\x41\xff", 4) << QByteArray();
    // Four commands in one go give 2 + 2 + 3 + 3 = 10 bytes, in the order of the commands.
    QTest::newRow("one tick") << QByteArray("\x38\x39\xf9\xf9")
                              << QByteArray("\x03\xff\x02\x00\x04\xd2\x00\x04\xd2\x00", 10);
}

void TestSimProtocol::commands() {
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    BoardModel model(fixed());
    BoardProtocol p(model, {});
    const Bytes got = feed(p, Bytes(in.begin(), in.end()));
    // Built with its length, so zero bytes in the reply are compared too; no reply at all compares
    // equal to an empty QByteArray.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(got.data()), int(got.size())), out);
}

void TestSimProtocol::pwmTakesTheNextByteWhateverItIs() {
    BoardModel::Options options = fixed();
    options.adc3.reset(); // the filtered PWM output, to see the setting arrive
    BoardModel model(options);
    BoardProtocol p(model, {});
    std::vector<std::string> notes;
    // 64 announces a PWM setting and the next byte is taken as its value. Neither byte is
    // answered, whereas 56 as a command would bring two bytes.
    QCOMPARE(feed(p, {64, 56}, &notes), Bytes{}); // 56 here is the setting, not ADC2
    // Long settled: 56 of 255 of the full scale of 1023 counts, give or take the noise.
    const int settled = model.adc3(Seconds(30));
    // 56 / 255 * 1023 is 224.7, hence 225. The setting came at 1 s, so 29 s have passed, 58 of the
    // default time constants of 0.5 s.
    QVERIFY2(std::abs(settled - 225) <= 2, qPrintable(QString::number(settled)));
    QCOMPARE(notes, std::vector<std::string>{"pwm 56"});
    // Only one byte is taken as the setting: the same 56 is a command again and gets its two-byte
    // reply.
    QCOMPARE(feed(p, {56}).size(), std::size_t(2));
}

void TestSimProtocol::startSequenceIsRecognised() {
    BoardModel model(fixed());
    BoardProtocol p(model, {});
    std::vector<std::string> notes;
    // The sequence is 17, 1, 18. The doubled 17 must not spoil it, and it is noted just once.
    feed(p, {17, 17, 1, 18}, &notes);
    QCOMPARE(notes, std::vector<std::string>{"start"});
    // A fresh protocol, so that nothing remembered from the first run can complete the sequence.
    // Here 56 comes between 1 and 18 and breaks it.
    BoardProtocol q(model, {});
    notes.clear();
    feed(q, {17, 1, 56, 18}, &notes);
    QCOMPARE(notes, std::vector<std::string>{});
}

void TestSimProtocol::faults_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("strayEvery");
    QTest::addColumn<int>("cutEvery");
    QTest::addColumn<QList<int>>("replySizes"); // of four ADC2 requests
    QTest::newRow("none") << false << 0 << 0 << QList<int>{2, 2, 2, 2};
    QTest::newRow("silent") << true << 0 << 0 << QList<int>{0, 0, 0, 0};
    // A stray byte makes the second and fourth reply one byte longer, 3 instead of 2; an interval
    // of 0 leaves the fault off.
    QTest::newRow("stray every 2nd") << false << 2 << 0 << QList<int>{2, 3, 2, 3};
    // The third reply loses one of its two bytes; the fourth is whole again.
    QTest::newRow("cut every 3rd") << false << 0 << 3 << QList<int>{2, 2, 1, 2};
}

void TestSimProtocol::faults() {
    QFETCH(bool, silent);
    QFETCH(int, strayEvery);
    QFETCH(int, cutEvery);
    QFETCH(QList<int>, replySizes);
    BoardModel model(fixed());
    // One protocol serves all four requests, since the faults are counted from one reply to the
    // next.
    BoardProtocol p(model, {silent, strayEvery, cutEvery});
    QList<int> sizes;
    for (int i = 0; i < 4; ++i)
        sizes << int(feed(p, {56}).size());
    QCOMPARE(sizes, replySizes);
}

void TestSimProtocol::rcFilterFollowsPwm() {
    BoardModel model({});
    QVERIFY(model.adc3(Seconds(0)) <= 1);
    model.setPwm(255, Seconds(0));
    // One time constant: 63 % of full scale, give or take the noise.
    const int atTau = model.adc3(BoardModel::kRcTimeConstant);
    // 1023 * (1 - 1/e) is 646.7, hence 647.
    QVERIFY2(std::abs(atTau - 647) <= 2, qPrintable(QString::number(atTau)));
    // Ten time constants of 0.5 s leave less than a tenth of a count to go, so the margin is for
    // noise. The fall to 0 below gets the same five seconds.
    QVERIFY(model.adc3(Seconds(5)) >= 1021);
    model.setPwm(0, Seconds(5));
    QVERIFY(model.adc3(Seconds(10)) <= 2);
}

void TestSimProtocol::rcFilterTakesItsTimeConstant_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("tau"); // 0: refused
    QTest::newRow("default") << "" << 0.5;
    QTest::newRow("two seconds") << "--rc-tau 2" << 2.0;
    QTest::newRow("a fraction") << "--rc-tau 0.25" << 0.25;
    // This row and the next are the accepted ends of the range, 0.001 and 900; 0 and 900.5 are
    // refused.
    QTest::newRow("the shortest") << "--rc-tau 0.001" << 0.001;
    QTest::newRow("the longest") << "--rc-tau 900" << 900.0;
    QTest::newRow("zero") << "--rc-tau 0" << 0.0;
    QTest::newRow("too long") << "--rc-tau 900.5" << 0.0;
    QTest::newRow("negative") << "--rc-tau -1" << 0.0;
    QTest::newRow("a comma") << "--rc-tau 1,5" << 0.0;
    // Would be 10, well within the range, but only plain decimal notation is accepted.
    QTest::newRow("an exponent") << "--rc-tau 1e1" << 0.0;
    QTest::newRow("not a number") << "--rc-tau nan" << 0.0;
    QTest::newRow("missing") << "--rc-tau" << 0.0;
}

void TestSimProtocol::rcFilterTakesItsTimeConstant() {
    QFETCH(QString, text);
    QFETCH(double, tau);
    std::string error;
    const auto o = parseBoardOptions(text.toStdString(), error);
    if (tau == 0) {
        QVERIFY(!o);
        // The message must name the option, so that a user knows which value was refused.
        QVERIFY2(error.find("--rc-tau") != std::string::npos, error.c_str());
        return;
    }
    QVERIFY2(o, error.c_str());
    QCOMPARE(o->model.rcTau.count(), tau);
    // A step to full scale: 63 % of it after one time constant, all of it after seven.
    BoardModel model(o->model);
    model.setPwm(255, Seconds(0));
    const int atTau = model.adc3(Seconds(tau));
    QVERIFY2(std::abs(atTau - 647) <= 2, qPrintable(QString::number(atTau)));
    // After seven time constants 1023 * (1 - e^-7) is 1022.1, which leaves about one count for
    // noise.
    QVERIFY(model.adc3(Seconds(7 * tau)) >= 1021);
}

void TestSimProtocol::potentiometerSweepsTheRange() {
    BoardModel model({});
    // Each starts at the opposite end, so the first reading replaces both as needed.
    int lo = 1023, hi = 0;
    for (double t = 0; t < 20; t += 0.1) {
        const int v = model.adc2(Seconds(t));
        QVERIFY(v >= 0 && v <= 1023);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // The sweep has to come within ten counts of both ends during the 20 s sampled.
    QVERIFY(lo <= 10);
    QVERIFY(hi >= 1013);
}

void TestSimProtocol::frequencyStaysNearItsCentre() {
    BoardModel model({});
    for (double t = 0; t < 100; t += 0.7)
        QVERIFY(std::abs(model.freq(Seconds(t)) - BoardModel::kFrequencyCentre) <= 4);
}

void TestSimProtocol::optionText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // adc2 adc3 freq seed silent stray cut [log]; or the error
    QTest::newRow("empty") << ""
                           << "- - - 1 0 0 0 []";
    // 65535 is the largest reading accepted; 65536 is refused further down.
    QTest::newRow("readings") << "--adc2 512 --adc3 0 --freq 65535"
                              << "512 0 65535 1 0 0 0 []";
    QTest::newRow("faults, blanks and tabs")
        << "  --silent\t--stray 3  --cut 1000000 --seed 4294967295 "
        << "- - - 4294967295 1 3 1000000 []";
    // Within the quotes blanks belong to the path and a backslash stands for itself; the doubled
    // ones are C++ escapes. The umlaut checks that UTF-8 passes through unchanged.
    QTest::newRow("a log with blanks and backslashes")
        << "--log \"C:\\Users\\J\u00f6rg\\My logs\\board.log\" --adc2 1"
        << "1 - - 1 0 0 0 [C:\\Users\\J\u00f6rg\\My logs\\board.log]";
    QTest::newRow("reading too big") << "--adc2 65536"
                                     << "bad value --adc2 \"65536\"";
    QTest::newRow("negative") << "--freq -1"
                              << "bad value --freq \"-1\"";
    // An interval of 0 means off in the parsed faults, but it cannot be asked for: leaving the
    // option out does that.
    QTest::newRow("stray 0") << "--stray 0"
                             << "bad value --stray \"0\"";
    QTest::newRow("a sign") << "--adc3 +5"
                            << "bad value --adc3 \"+5\"";
    QTest::newRow("value missing") << "--seed"
                                   << "--seed needs a value";
    // tiny13-sim takes --baud, but this parser knows only the board's options.
    QTest::newRow("program option") << "--baud 0"
                                    << "unknown option \"--baud\"";
    QTest::newRow("empty log") << "--log \"\""
                               << "--log needs a file";
    QTest::newRow("open quote") << "--log \"x"
                                << "a double quote is not closed";
}

void TestSimProtocol::optionText() {
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    std::string error;
    const auto o = parseBoardOptions(text.toStdString(), error);
    auto shown = [](const std::optional<int> &v) {
        return v ? QString::number(*v) : QStringLiteral("-");
    };
    // Success and failure both end up as one string, so a single column can hold either the parsed
    // fields or the exact error.
    const QString got = o ? QStringList{shown(o->model.adc2),
                                        shown(o->model.adc3),
                                        shown(o->model.freq),
                                        QString::number(o->model.seed),
                                        QString::number(o->faults.silent),
                                        QString::number(o->faults.strayEvery),
                                        QString::number(o->faults.cutEvery),
                                        "[" + QString::fromStdString(o->logPath) + "]"}
                                .join(' ')
                          : QString::fromStdString(error);
    QCOMPARE(got, parsed);
}

QTEST_APPLESS_MAIN(TestSimProtocol)
#include "test_sim_protocol.moc"
