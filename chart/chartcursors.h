// SPDX-License-Identifier: MIT
#pragma once

#include "chartview.h"

#include <QObject>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// The chart's two measuring cursors, with no painting: each stands at a tick (a click puts it
// at the one nearest), is moved by the mouse or the keys, and both go with Escape. Moving one
// out of the view scrolls the view after it. Every change emits changed().
class ChartCursors : public QObject {
    Q_OBJECT
public:
    static constexpr int kCount = 2;

    explicit ChartCursors(ChartView &view, QObject *parent = nullptr);

    // The tick cursor `i` (0 or 1) stands at; none while it is not set.
    std::optional<std::size_t> tick(int i) const { return m_ticks[std::size_t(i)]; }
    // Its time on the session's clock.
    std::optional<std::int64_t> at(int i) const;
    int count() const;
    // The cursor the keys move: the one placed or grabbed last; -1 when none is set.
    int selected() const { return m_selected; }

    // A click at `sessionMs`: the first cursor not set goes to the tick nearest to it, or,
    // with both set, the nearer one. Returns which, or -1 without ticks.
    int place(std::int64_t sessionMs);
    // Cursor `i` to the tick nearest to `sessionMs`.
    void moveTo(int i, std::int64_t sessionMs);
    // The set cursor nearest to `sessionMs`, if it is at most `reachMs` away.
    std::optional<int> near(std::int64_t sessionMs, std::int64_t reachMs) const;
    void select(int i);
    void clear();
    // The keys: C puts the first cursor not set into the view (the first a third across it, the
    // second two thirds) or, with both set, selects the other one; Shift+Left and Shift+Right move
    // the selected one a tick, Shift+Page Up and Shift+Page Down a tenth of the span; Escape
    // removes both. False for any other key.
    bool key(int key, Qt::KeyboardModifiers modifiers);

signals:
    void changed();

private:
    std::optional<std::size_t> nearestTick(std::int64_t sessionMs) const;
    void setTick(int i, std::size_t tick);
    void keepInView(std::int64_t sessionMs);

    ChartView &m_view;
    std::array<std::optional<std::size_t>, kCount> m_ticks;
    int m_selected = -1;
};
