// Frames in every byte layout the display libraries take, and a real window to show them in.
#pragma once

#include "TestEnvironment.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace displaytest {

struct Rgb {
    int r, g, b;
};

// The four quadrants of the test frames: top-left, top-right, bottom-left, bottom-right.
extern const Rgb kQuadrantColours[4];
extern const int kQuadrantGreys[4];
extern const Rgb kBlack;

enum class Layout {
    Mono8, Mono10, Mono12, Mono10Packed, Mono12Packed, Uyvy, Yuyv, Rgb24, Bgrx32,
};

bool isMono(Layout layout);
int quadrantOf(int x, int y, int width, int height);

// A width x height frame with one colour (or grey) per quadrant, in `layout`; rows `pitch`
// bytes apart (0: without gaps).
std::vector<std::uint8_t> quadrantFrame(Layout layout, int width, int height, int pitch = 0);

// The colour a quadrant must show on screen for the layout.
Rgb expectedQuadrant(Layout layout, int quadrant);

bool near(QRgb pixel, const Rgb& expected, int tolerance);
std::string describe(QRgb pixel);

// A visible top-level widget with a native window, as the live view's video windows are.
class WindowTest : public dorvtest::IsolatedTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<QWidget> makeWindow(int width, int height);
    std::uintptr_t idOf(QWidget* widget) const;

    // The window's pixels now, as the screen would show them.
    static QImage shown(QWidget* widget);
    // The pixel at fractions (fx, fy) of the window.
    static QRgb at(const QImage& image, double fx, double fy);

    std::unique_ptr<QWidget> m_window;  // 128 x 96
};

}  // namespace displaytest
