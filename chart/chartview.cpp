// SPDX-License-Identifier: MIT
#include "chartview.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// Works out which stretch of the history is shown from a span, a right edge and the follow and
// pause flags. The stretch is derived on each call, so a following view moves on as the store
// grows. Zooming and scrolling, by key or by call, go through setSpanMs() or scrollTo(), and
// scrollTo() keeps the edge within the session and decides whether to follow again. A pause
// freezes the session's range and the tick count while the store may go on growing.
constexpr std::int64_t kShortestSpanMs = 10'000;

// The legend's order: ADC2, ADC3, PWM (in ADC3's lane), the frequency.
constexpr std::array<Series, kSeriesCount> kSeriesByKey{Series::Adc2, Series::Adc3, Series::Pwm,
                                                        Series::Freq};

} // namespace

ChartView::ChartView(const HistoryStore &store, QObject *parent)
    : QObject(parent), m_store(store) {}

TimeRange ChartView::sessionRange() const {
    if (m_paused)
        return m_pausedSession;
    if (m_store.empty())
        return {0, 0};
    return {m_store.ticks().front().sessionMs, m_store.ticks().back().sessionMs};
}

TimeRange ChartView::visibleRange() const {
    const TimeRange session = sessionRange();
    if (m_spanMs == 0)
        return {session.fromMs, std::max(session.toMs, session.fromMs + kShortestSpanMs)};
    // A young session fills the view from the left: 30 s of data in a 120 s span shows 0 to 120 s.
    // At 150 s it shows 30 to 150 s.
    const std::int64_t end = m_follow ? std::max(session.toMs, session.fromMs + m_spanMs) : m_endMs;
    return {end - m_spanMs, end};
}

std::int64_t ChartView::shownSpanMs() const {
    const TimeRange shown = visibleRange();
    return shown.toMs - shown.fromMs;
}

std::size_t ChartView::tickLimit() const {
    return m_paused ? m_pausedTicks : m_store.size();
}

std::int64_t ChartView::clockOffsetMs() const {
    if (tickLimit() == 0)
        return QDateTime::currentMSecsSinceEpoch() - visibleRange().toMs;
    // While paused, from the newest tick before the pause: the two clocks are read a moment
    // apart at each tick, so a later tick's offset may differ by a millisecond and move the grid.
    const HistoryTick &newest = m_store.ticks()[tickLimit() - 1];
    return newest.wallMs - newest.sessionMs;
}

void ChartView::setSpanMs(std::int64_t spanMs) {
    m_spanMs = spanMs;
    // The old right edge may lie outside the limits for the new span, so it is clamped again.
    if (!m_follow)
        scrollTo(m_endMs);
    emit changed();
}

void ChartView::scrollTo(std::int64_t endMs) {
    const TimeRange session = sessionRange();
    const std::int64_t latest = std::max(session.toMs, session.fromMs + m_spanMs);
    // The left edge never goes before the session's start: in a session of 0 to 300 s with a 120 s
    // span the end stays between 120 and 300 s. In a shorter session both limits meet, and the
    // view follows unless paused.
    const std::int64_t earliest = std::min(latest, session.fromMs + m_spanMs);
    m_endMs = std::clamp(endMs, earliest, latest);
    // A paused chart stays where it is put, even at its end.
    m_follow = !m_paused && m_endMs >= latest;
    emit changed();
}

void ChartView::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    if (paused) {
        // The edge and the session are read before the flags change, since both depend on them:
        // with m_paused already set, sessionRange() would return the range of an earlier pause.
        m_endMs = visibleRange().toMs;
        m_pausedSession = sessionRange();
        m_pausedTicks = m_store.size();
        m_follow = false;
        m_paused = true;
    } else {
        m_paused = false;
        m_follow = true;
    }
    emit changed();
}

void ChartView::setFinished(bool finished) {
    m_finished = finished;
    emit changed();
}

ShownSeries ChartView::shownSeries() const {
    ShownSeries shown{};
    for (std::size_t k = 0; k < kSeriesCount; ++k)
        shown[k] = shows(Series(k));
    return shown;
}

void ChartView::setShown(Series series, bool shown) {
    const auto bit = std::uint8_t(1u << unsigned(series));
    const std::uint8_t now = shown ? (m_shown | bit) : (m_shown & ~bit);
    if (now == m_shown)
        return;
    m_shown = now;
    emit changed();
}

const std::array<int, 12> ChartView::kKeys{
    Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End,
    Qt::Key_Plus, Qt::Key_Minus, Qt::Key_1,      Qt::Key_2,        Qt::Key_3,    Qt::Key_4};

void ChartView::zoom(double factor) {
    // Starts from the span shown, so zooming out of the whole session's view (span 0) sets a fixed
    // span. Halving 15 s gives 10 s, not 7.5.
    setSpanMs(std::max<std::int64_t>(kShortestSpanMs, std::llround(shownSpanMs() * factor)));
}

void ChartView::scrollBy(double spans) {
    if (m_spanMs == 0)
        return;
    const TimeRange now = visibleRange();
    // Counts from the visible end, as m_endMs is not kept up while following.
    scrollTo(now.toMs + std::llround(spans * double(m_spanMs)));
}

bool ChartView::navigate(int key) {
    switch (key) {
    case Qt::Key_Left:
        scrollBy(-0.1);
        break;
    case Qt::Key_Right:
        scrollBy(0.1);
        break;
    case Qt::Key_PageUp:
        scrollBy(-1);
        break;
    case Qt::Key_PageDown:
        scrollBy(1);
        break;
    case Qt::Key_Home:
        // scrollTo() raises this to the first full span. With the whole session in view there is
        // nowhere to go.
        if (m_spanMs != 0)
            scrollTo(sessionRange().fromMs);
        break;
    case Qt::Key_End:
        scrollTo(sessionRange().toMs);
        break;
    case Qt::Key_Plus:
        zoom(0.5);
        break;
    case Qt::Key_Minus:
        zoom(2.0);
        break;
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        // Qt numbers the digit keys in sequence, so Key_1 to Key_4 give 0 to 3.
        toggleShown(kSeriesByKey[std::size_t(key - Qt::Key_1)]);
        break;
    default:
        return false;
    }
    return true;
}
