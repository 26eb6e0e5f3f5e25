// SPDX-License-Identifier: MIT
#include "chartcursors.h"

#include <algorithm>
#include <cmath>

// Keeps two optional tick indices and the selected cursor, and reads times from the view's store
// when asked. Mouse calls and keys find a tick through nearestTick() and store it through
// setTick(), which also selects that cursor and emits the change. While a cursor is selected its
// tick is set: setTick(), select() and clear() keep this rule, and the key handling relies on it.
ChartCursors::ChartCursors(ChartView &view, QObject *parent) : QObject(parent), m_view(view) {}

std::optional<std::int64_t> ChartCursors::at(int i) const {
    const auto t = tick(i);
    if (!t)
        return std::nullopt;
    return m_view.store().ticks()[*t].sessionMs;
}

int ChartCursors::count() const {
    return int(std::count_if(m_ticks.begin(), m_ticks.end(), [](const auto &t) { return t; }));
}

std::optional<std::size_t> ChartCursors::nearestTick(std::int64_t sessionMs) const {
    const std::size_t limit = m_view.tickLimit();
    const auto found = m_view.store().nearest(sessionMs);
    // Checked before the subtraction below, which would wrap around at 0. The cap keeps a cursor
    // off ticks that a paused chart does not show.
    if (!found || limit == 0)
        return std::nullopt;
    return std::min(*found, limit - 1);
}

void ChartCursors::setTick(int i, std::size_t tick) {
    m_ticks[std::size_t(i)] = tick;
    m_selected = i;
    emit changed();
}

int ChartCursors::place(std::int64_t sessionMs) {
    const auto t = nearestTick(sessionMs);
    if (!t)
        return -1;
    int i = m_ticks[0] ? (m_ticks[1] ? -1 : 1) : 0;
    // With both set, the nearer one moves; at equal distance it is cursor 0.
    if (i < 0)
        i = std::abs(*at(0) - sessionMs) <= std::abs(*at(1) - sessionMs) ? 0 : 1;
    setTick(i, *t);
    return i;
}

void ChartCursors::moveTo(int i, std::int64_t sessionMs) {
    // A drag that stays on the same tick emits nothing.
    if (const auto t = nearestTick(sessionMs); t && t != m_ticks[std::size_t(i)])
        setTick(i, *t);
}

std::optional<int> ChartCursors::near(std::int64_t sessionMs, std::int64_t reachMs) const {
    std::optional<int> best;
    std::int64_t bestDistance = reachMs;
    for (int i = 0; i < kCount; ++i)
        if (const auto ms = at(i); ms && std::abs(*ms - sessionMs) <= bestDistance) {
            bestDistance = std::abs(*ms - sessionMs);
            best = i;
        }
    return best;
}

void ChartCursors::select(int i) {
    if (m_ticks[std::size_t(i)] && m_selected != i) {
        m_selected = i;
        emit changed();
    }
}

void ChartCursors::clear() {
    if (count() == 0)
        return;
    m_ticks = {};
    m_selected = -1;
    emit changed();
}

void ChartCursors::keepInView(std::int64_t sessionMs) {
    const TimeRange shown = m_view.visibleRange();
    const std::int64_t span = shown.toMs - shown.fromMs;
    if (m_view.spanMs() == 0 || (sessionMs >= shown.fromMs && sessionMs <= shown.toMs))
        return;
    // A tenth of the span inside the edge it went past.
    m_view.scrollTo(sessionMs > shown.toMs ? sessionMs + span / 10 : sessionMs + span * 9 / 10);
}

bool ChartCursors::key(int key, Qt::KeyboardModifiers modifiers) {
    const bool shift = modifiers & Qt::ShiftModifier;
    if (key == Qt::Key_Escape && !shift) {
        clear();
        return true;
    }
    if (key == Qt::Key_C && !shift) {
        // The first cursor not set, else the one not selected.
        const int i = !m_ticks[0] ? 0 : !m_ticks[1] ? 1 : 1 - std::max(0, m_selected);
        if (m_ticks[std::size_t(i)]) {
            select(i);
            return true;
        }
        // Into the part of the view that has ticks.
        const std::size_t limit = m_view.tickLimit();
        if (limit == 0)
            return true;
        const TimeRange shown = m_view.visibleRange();
        const auto &ticks = m_view.store().ticks();
        const std::int64_t from = std::max(shown.fromMs, std::int64_t(ticks.front().sessionMs));
        const std::int64_t to = std::min(shown.toMs, std::int64_t(ticks[limit - 1].sessionMs));
        // If the ticks in view run from 0 to 9000, cursor 0 goes to 3000 and cursor 1 to 6000.
        moveTo(i, from + (to - from) * (i + 1) / 3);
        select(i);
        return true;
    }
    if (!shift || m_selected < 0)
        return false;
    const std::size_t limit = m_view.tickLimit();
    const std::size_t now = *m_ticks[std::size_t(m_selected)];
    std::optional<std::size_t> to;
    switch (key) {
    case Qt::Key_Left:
        // At either end the target equals the present tick, so nothing is emitted, yet the key
        // counts as handled.
        to = now > 0 ? now - 1 : now;
        break;
    case Qt::Key_Right:
        to = std::min(now + 1, limit - 1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const std::int64_t tenth = m_view.shownSpanMs() / 10;
        const std::int64_t ms = *at(m_selected) + (key == Qt::Key_PageUp ? -tenth : tenth);
        // Where a tenth of the span is less than half the distance to the next tick, the cursor
        // stays where it is.
        to = nearestTick(ms);
        break;
    }
    default:
        return false;
    }
    if (to && *to != now) {
        setTick(m_selected, *to);
        // Comes after setTick(), because at() must already give the new time.
        keepInView(*at(m_selected));
    }
    return true;
}
