// SPDX-License-Identifier: MIT
#pragma once

#include "chartlayer.h"
#include "historystore.h"

#include <QString>

#include <cstdint>
#include <memory>

// A second recording laid over the history shown, to compare two groups' measurements: its
// lanes' lines (and its PWM's steps, dashed) in a second set of colours, its time shifted so
// that its start lies on the history's, and its name at the end of each lane's title. None until
// compare() is given one.
class ComparisonLayer : public ChartLayer {
public:
    // Lays `store` over the chart, its session's clock moved by `shiftMs` onto the history's;
    // `name` goes into the legend. Replaces one laid before.
    void compare(std::shared_ptr<const HistoryStore> store, const QString &name,
                 std::int64_t shiftMs);
    void clear();
    // Moves it on the history's clock: its moment drawn at `shiftMs` later than its own.
    void setShiftMs(std::int64_t shiftMs) { m_shiftMs = shiftMs; }
    bool comparing() const { return m_store != nullptr; }
    QString name() const { return m_name; }
    std::int64_t shiftMs() const { return m_shiftMs; }

    void draw(QPainter &p, const ChartFrame &frame) override;
    Extent valuesIn(Lane lane, TimeRange time) const override;

private:
    TimeRange ownTime(TimeRange time) const {
        return {time.fromMs - m_shiftMs, time.toMs - m_shiftMs};
    }

    std::shared_ptr<const HistoryStore> m_store;
    QString m_name;
    std::int64_t m_shiftMs = 0;
};
