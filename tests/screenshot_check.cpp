// SPDX-License-Identifier: MIT
// Checks a screenshot of the panel: the window's client size, the red bar frame and its tick
// lines at their places; with "live", also text in the three readouts.
// Usage: screenshot_check PNG X Y WIDTH HEIGHT [live] (X Y WIDTH HEIGHT: the client area).
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

int failures = 0;

bool isRed(QColor c) {
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isDark(QColor c) {
    return c.lightness() < 80 && !isRed(c);
}

void expect(bool ok, const char *what, QPoint p, QColor c) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "FAIL: %s at (%d,%d), found %s\n", what, p.x(), p.y(),
                     qPrintable(c.name()));
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const bool live = argc == 7 && QByteArray(argv[6]) == "live";
    if (argc != 6 && !live) {
        std::fprintf(stderr, "usage: screenshot_check PNG X Y WIDTH HEIGHT [live]\n");
        return 2;
    }
    const QImage shot(QString::fromLocal8Bit(argv[1]));
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QPoint origin(atoi(argv[2]), atoi(argv[3]));
    const QSize client(atoi(argv[4]), atoi(argv[5]));
    if (client != QSize(455, 256)) {
        std::fprintf(stderr, "FAIL: client area %dx%d, expected 455x256\n", client.width(),
                     client.height());
        ++failures;
    }
    auto at = [&](int x, int y) { return QColor(shot.pixel(origin + QPoint(x, y))); };
    auto check = [&](int x, int y, bool (*test)(QColor), const char *what) {
        expect(test(at(x, y)), what, origin + QPoint(x, y), at(x, y));
    };

    // Frame Shape1: 268,92 to 434,124 in pixels.
    check(350, 92, isRed, "frame top edge");
    check(350, 124, isRed, "frame bottom edge");
    check(268, 110, isRed, "frame left edge");
    check(434, 110, isRed, "frame right edge");
    if (live) {
        // ADC3 of 1000 at sensitivity 1: a bar of 2400 twips (160 px) from x = 269.
        check(290, 110, isRed, "bar");
        check(420, 110, isRed, "bar near its end");
        check(
            432, 110, [](QColor c) { return !isRed(c) && !isDark(c); }, "past the bar's end");
    } else {
        check(
            290, 110, [](QColor c) { return !isRed(c) && !isDark(c); }, "inside the frame");
    }
    // Tick lines at a quarter, a half and three quarters.
    check(310, 100, isDark, "tick line Line2");
    check(351, 100, isDark, "tick line Line1");
    check(393, 100, isDark, "tick line Line3");
    check(
        330, 100, [](QColor c) { return !isDark(c); }, "between tick lines");
    // The window's own background fills the client area to its edges.
    check(
        2, 2, [](QColor c) { return c.lightness() > 150; }, "background, top left");
    check(
        452, 253, [](QColor c) { return c.lightness() > 150; }, "background, bottom right");

    if (live) {
        // Text2, Text3 and Text5: the inner part of each box holds dark glyph pixels.
        const QRect boxes[] = {{58, 19, 120, 38}, {60, 88, 120, 38}, {262, 19, 175, 38}};
        for (const QRect &box : boxes) {
            int dark = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    dark += isDark(at(x, y)) ? 1 : 0;
            if (dark < 40) {
                ++failures;
                std::fprintf(stderr, "FAIL: readout at (%d,%d) shows no text (%d dark pixels)\n",
                             box.x(), box.y(), dark);
            }
        }
    }

    if (failures == 0)
        std::printf("screenshot matches the layout\n");
    return failures == 0 ? 0 : 1;
}
