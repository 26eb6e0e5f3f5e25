// SPDX-License-Identifier: MIT
#pragma once

#include "chartscale.h"
#include "historystore.h"

#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>

// For each series (by its number) whether it is shown.
using ShownSeries = std::array<bool, kSeriesCount>;
inline constexpr ShownSeries kAllSeries{true, true, true, true};

// What part of the history the chart shows, with no painting: the span, whether it follows the
// newest tick, the pause, the place scrolled to, whether the history still grows, and which
// series are shown. Every change of what is shown emits changed().
class ChartView : public QObject {
    Q_OBJECT
public:
    explicit ChartView(const HistoryStore &store, QObject *parent = nullptr);

    const HistoryStore &store() const { return m_store; }
    // The visible span; 0: the whole session.
    void setSpanMs(std::int64_t spanMs);
    std::int64_t spanMs() const { return m_spanMs; }
    // The span shown, also for the whole session.
    std::int64_t shownSpanMs() const;
    // Shows the span that ends at `endMs`, or the newest ticks when it is at the end.
    void scrollTo(std::int64_t endMs);
    // By `spans` times the span (negative: back); nothing in the whole session's view.
    void scrollBy(double spans);
    // The span times `factor`, never under ten seconds.
    void zoom(double factor);
    // The chart's keys (kKeys): arrows, Page Up/Down, Home, End, + and -; 1 to 4 show or hide
    // a series, in the legend's order (ADC2, ADC3, PWM, the frequency). False for any other key.
    bool navigate(int key);
    static const std::array<int, 12> kKeys;
    // Which series the layers draw: a hidden one keeps its lane and its legend entry, and stays
    // hidden in a picture.
    bool shows(Series series) const { return m_shown & (1u << unsigned(series)); }
    void setShown(Series series, bool shown);
    void toggleShown(Series series) { setShown(series, !shows(series)); }
    ShownSeries shownSeries() const;
    bool following() const { return m_follow; }
    TimeRange visibleRange() const;
    // The session so far, on its clock (while paused: up to the pause).
    TimeRange sessionRange() const;
    // Holds the picture while ticks go on; resuming jumps back to the newest tick.
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    // A history that grows no more (a recording opened again): its newest tick is not "now".
    void setFinished(bool finished);
    bool finished() const { return m_finished; }
    // How many of the store's ticks are shown: those before the pause while paused.
    std::size_t tickLimit() const;
    // The system clock less the session's, from the newest tick shown (while paused: the last
    // before the pause); without ticks, the visible span ends now.
    std::int64_t clockOffsetMs() const;

signals:
    void changed();

private:
    const HistoryStore &m_store;
    std::int64_t m_spanMs = 120'000;
    std::int64_t m_endMs = 0; // right edge while not following
    bool m_follow = true;
    bool m_paused = false;
    bool m_finished = false;
    std::uint8_t m_shown = (1u << kSeriesCount) - 1; // a bit per series
    std::size_t m_pausedTicks = 0;
    TimeRange m_pausedSession;
};
