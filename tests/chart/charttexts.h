// SPDX-License-Identifier: MIT
#pragma once

// The texts of one drawing of a chart, each with the rectangle its glyphs take: the chart's
// layers drawn as its screen drawing is (its font, on a picture of its size and device pixel
// ratio), on a device that notes each text drawn instead of painting it.

#include "chartstyle.h"
#include "historychartwidget.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTextItem>

#include <memory>
#include <vector>

struct ChartText {
    QString text;
    QRectF rect; // in the chart's own (logical) pixels
};

class ChartTextDevice : public QPaintDevice {
public:
    ChartTextDevice(QSize size, qreal dpr) : m_like(size * dpr) { m_like.setDevicePixelRatio(dpr); }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const std::vector<ChartText> &texts() const { return m_engine.texts; }

protected:
    // The metrics of the picture the chart draws into on the screen.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return m_like.width();
        case PdmHeight:
            return m_like.height();
        case PdmWidthMM:
            return m_like.widthMM();
        case PdmHeightMM:
            return m_like.heightMM();
        case PdmNumColors:
            return m_like.colorCount();
        case PdmDepth:
            return m_like.depth();
        case PdmDpiX:
            return m_like.logicalDpiX();
        case PdmDpiY:
            return m_like.logicalDpiY();
        case PdmPhysicalDpiX:
            return m_like.physicalDpiX();
        case PdmPhysicalDpiY:
            return m_like.physicalDpiY();
        case PdmDevicePixelRatio:
            return m_like.devicePixelRatio();
        case PdmDevicePixelRatioScaled:
            return int(m_like.devicePixelRatioF() * devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override {
            const QRectF glyphs(p.x(), p.y() - item.ascent(), item.width(),
                                item.ascent() + item.descent());
            texts.push_back({item.text(), m_transform.mapRect(glyphs)});
        }
        Type type() const override { return User; }

        std::vector<ChartText> texts;

    private:
        QTransform m_transform;
    };

    QPixmap m_like;
    mutable Engine m_engine;
};

// The texts of `chart` as it draws itself now.
inline std::vector<ChartText> chartTexts(HistoryChartWidget *chart) {
    ChartTextDevice device(chart->size(), chart->devicePixelRatioF());
    QPainter p(&device);
    p.setFont(chart->font());
    chart->layers().draw(p, chart->size(), ChartStyle(chart->palette(), chart->lineWidth()));
    p.end();
    // The device's pixels are the chart's times its device pixel ratio.
    std::vector<ChartText> texts = device.texts();
    const QTransform toChart =
        QTransform::fromScale(1 / chart->devicePixelRatioF(), 1 / chart->devicePixelRatioF());
    for (ChartText &t : texts)
        t.rect = toChart.mapRect(t.rect);
    return texts;
}
