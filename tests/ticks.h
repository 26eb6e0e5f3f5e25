// SPDX-License-Identifier: MIT
#pragma once

// One tick of the measurement cycle as the tests and benchmarks see it: its reply bytes, its
// library calls, its readouts, and one runner.

#include "measurementcycle.h"

#include <QMetaType>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// The ten reply bytes of one tick: ADC2, ADC3, and the same frequency for both requests.
inline std::vector<int> tickReplies(int adc2, int adc3, int freq) {
    return {adc2 >> 8,   adc2 & 0xff, adc3 >> 8, adc3 & 0xff, freq >> 8,
            freq & 0xff, 0,           freq >> 8, freq & 0xff, 0};
}

// The library calls of one tick, as the recording stand-in writes them.
inline const std::vector<std::string> kTickCalls{
    "CLEARBUFFER",  "RTS 1",       "SENDBYTE 56", "READBYTE", "READBYTE",
    "RTS 1",        "SENDBYTE 57", "READBYTE",    "READBYTE", "RTS 0",
    "SENDBYTE 249", "READBYTE",    "READBYTE",    "READBYTE", "RTS 0",
    "SENDBYTE 249", "READBYTE",    "READBYTE",    "READBYTE"};

// The three readout texts of one tick.
struct TickTexts {
    QString text2, text3, text5;
    bool operator==(const TickTexts &) const = default;
    QString joined() const { return text2 + QLatin1Char('|') + text3 + QLatin1Char('|') + text5; }
};

// What one tick handed to the window, and in `handOvers` each hand-over as "-> Text2", "->
// Text3", "-> Text5", "-> Shape2", in order (a caller may add the library's calls in between);
// and the readings it returned.
struct TickRecord {
    TickTexts texts;
    std::optional<double> bar; // twips; empty when the bar keeps its width
    std::vector<std::string> handOvers;
    TickReadings readings;
};

constexpr double kFrameWidthTwips = 2505;

inline void runTick(TickRecord &r, int sensitivity, std::int16_t &adc3value) {
    TickOutputs out;
    out.text2 = [&r](const QString &t) {
        r.texts.text2 = t;
        r.handOvers.push_back("-> Text2");
    };
    out.text3 = [&r](const QString &t) {
        r.texts.text3 = t;
        r.handOvers.push_back("-> Text3");
    };
    out.text5 = [&r](const QString &t) {
        r.texts.text5 = t;
        r.handOvers.push_back("-> Text5");
    };
    out.barWidth = [&r](double w) {
        r.bar = w;
        r.handOvers.push_back("-> Shape2");
    };
    r.readings = measurementTick(sensitivity, kFrameWidthTwips, adc3value, out);
}

inline TickTexts runTick(int sensitivity, std::int16_t &adc3value) {
    TickRecord r;
    runTick(r, sensitivity, adc3value);
    return r.texts;
}

// Readings, sensitivity, and what the tick makes of them (English locale).
struct ReadoutCase {
    const char *name;
    int adc2, adc3, freq, sensitivity;
    TickTexts texts;
    int adc3value;             // after the tick
    std::optional<double> bar; // twips; empty: the bar keeps its width
    int barPixels;             // on screen, 15 twips a pixel; kept: the layout's 30 twips
};

inline const std::vector<ReadoutCase> kReadoutCases{
    {"full scale",
     1023,
     1000,
     1234,
     1,
     {" 5.00 V   ", " 4.89 V   ", " 1234 kHz"},
     1000,
     2400.0,
     160},
    {"zero", 0, 0, 0, 1, {" 0.00 V   ", " 0.00 V   ", " 0 kHz"}, 0, 0.0, 0},
    {"half, s 2", 512, 512, 258, 2, {" 2.50 V   ", " 5.00 V   ", " 258 kHz"}, 1024, 2457.6, 164},
    {"s 50", 512, 512, 1, 50, {" 2.50 V   ", " 125.12 V   ", " 1 kHz"}, 25600, std::nullopt, 2},
    {"bar longer than frame",
     0,
     1000,
     0,
     2,
     {" 0.00 V   ", " 9.78 V   ", " 0 kHz"},
     2000,
     4800.0,
     320},
    {"bar keeps width",
     0,
     1000,
     0,
     3,
     {" 0.00 V   ", " 14.66 V   ", " 0 kHz"},
     3000,
     std::nullopt,
     2},
    {"scaled overflow saturates",
     0,
     1000,
     0,
     50,
     {" 0.00 V   ", " 244.38 V   ", " 0 kHz"},
     32767,
     std::nullopt,
     2},
    {"reading above 32767",
     0,
     40000,
     65535,
     1,
     {" 0.00 V   ", " 195.50 V   ", " 65535 kHz"},
     32767,
     std::nullopt,
     2},
};
Q_DECLARE_METATYPE(ReadoutCase)
