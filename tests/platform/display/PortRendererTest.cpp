// Linear scaling blends the four frame pixels nearest to each picture pixel's centre: first
// between the two rows, then between the two columns, each with the weight of the second in
// 256ths and rounded down. Checked against that rule worked out pixel by pixel, for frames pushed
// converted and kept raw (Mono8), at enlargements and shrinks whose rows are long enough for the
// vector loops and whose last pixels are not a whole vector. Nearest, and the quarter turns,
// against their rule the same way.
#include "PortRenderer.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace dorvdisplay;

namespace {

constexpr int kWidth = 203;
constexpr int kHeight = 117;

std::uint8_t sample(int c, int x, int y)
{
    return std::uint8_t((x * 37 + y * 101 + (x * y) % 53 + ((x / 8 + y / 8) % 2) * 90 + c * 71) & 0xFF);
}

// Along one axis: the first frame pixel, the second and the second's weight, as the rule gives them.
struct Tap {
    int first, second, weight;
};

Tap tapOf(int i, int count, int length)
{
    const double at = (i + 0.5) * length / count - 0.5;
    int base = int(std::floor(at));
    int weight = int(std::lround((at - base) * 256.0));
    if (weight >= 256) {
        ++base;
        weight = 0;
    }
    return {std::clamp(base, 0, length - 1), std::clamp(base + 1, 0, length - 1), weight};
}

int blend(int p, int q, int weight)
{
    return (p * (256 - weight) + q * weight) >> 8;
}

// The frame pushed converted (channel c is sample(c, x, y)), or kept raw as Mono8 (sample(0, x, y)).
SourceFrame testFrame(bool raw)
{
    SourceFrame frame;
    if (raw) {
        auto mono = std::make_shared<RawFrame>();
        mono->layout = PixelLayout::Mono8;
        mono->width = kWidth;
        mono->height = kHeight;
        mono->bytes.resize(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                mono->bytes[size_t(y) * kWidth + size_t(x)] = sample(0, x, y);
        frame.raw = mono;
    } else {
        frame.converted = QImage(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                frame.converted.setPixel(x, y, qRgb(sample(0, x, y), sample(1, x, y), sample(2, x, y)));
    }
    return frame;
}

TEST(PortRenderer, LinearBlendsTheFourNearestFramePixels)
{
    const QSize pictures[] = {{517, 301}, {131, 75}, {331, 97}};
    for (const bool raw : {false, true}) {
        const SourceFrame frame = testFrame(raw);
        for (const QSize& size : pictures) {
            SCOPED_TRACE(std::string(raw ? "Mono8 " : "converted ") + std::to_string(size.width()) + "x" +
                         std::to_string(size.height()));
            PortView view;
            view.filter = Filter::Linear;
            const QImage shown = renderPort(frame, view, size, 1.0, OverlayPainter());
            ASSERT_EQ(shown.size(), size);
            for (int j = 0; j < size.height(); ++j) {
                const Tap ty = tapOf(j, size.height(), kHeight);
                for (int i = 0; i < size.width(); ++i) {
                    const Tap tx = tapOf(i, size.width(), kWidth);
                    const QRgb p = shown.pixel(i, j);
                    const int got[3] = {qRed(p), qGreen(p), qBlue(p)};
                    for (int c = 0; c < 3; ++c) {
                        const int plane = raw ? 0 : c;
                        const int left = blend(sample(plane, tx.first, ty.first), sample(plane, tx.first, ty.second),
                                               ty.weight);
                        const int right = blend(sample(plane, tx.second, ty.first),
                                                sample(plane, tx.second, ty.second), ty.weight);
                        ASSERT_EQ(got[c], blend(left, right, tx.weight))
                            << "pixel " << i << ", " << j << ", channel " << c;
                    }
                }
            }
        }
    }
}

// Nearest takes the frame pixel under each upright picture pixel's centre; the picture is that
// upright picture turned counter-clockwise by the view's quarter turns, pixel for pixel. Checked
// pixel by pixel for frames pushed converted and kept raw (Mono8), at every turn, at an
// enlargement (picture rows and columns that repeat the same frame row), a shrink and an odd
// stretch, with pictures whose sides are no whole number of vector blocks.
TEST(PortRenderer, NearestTakesTheFramePixelUnderEachPixelCentreTurnedByTheView)
{
    const QSize pictures[] = {{517, 301}, {131, 75}, {75, 205}, {1, 9}};
    const auto nearest = [](int i, int count, int length) {
        return std::clamp(int(std::floor((i + 0.5) * length / count)), 0, length - 1);
    };
    for (const bool raw : {false, true}) {
        const SourceFrame frame = testFrame(raw);
        for (int turns = 0; turns < 4; ++turns)
            for (const QSize& size : pictures) {
                SCOPED_TRACE(std::string(raw ? "Mono8 " : "converted ") + std::to_string(size.width()) + "x" +
                             std::to_string(size.height()) + ", turned " + std::to_string(turns));
                PortView view;
                view.filter = Filter::Nearest;
                view.quarterTurns = turns;
                const QImage shown = renderPort(frame, view, size, 1.0, OverlayPainter());
                ASSERT_EQ(shown.size(), size);
                const bool sideways = turns % 2 == 1;
                const int uprightWidth = sideways ? size.height() : size.width();
                const int uprightHeight = sideways ? size.width() : size.height();
                for (int py = 0; py < size.height(); ++py)
                    for (int px = 0; px < size.width(); ++px) {
                        // The upright pixel that lands on (px, py) after the turns.
                        const int ux = turns == 0 ? px : turns == 1 ? uprightWidth - 1 - py
                                                     : turns == 2 ? uprightWidth - 1 - px : py;
                        const int uy = turns == 0 ? py : turns == 1 ? px
                                                     : turns == 2 ? uprightHeight - 1 - py : uprightHeight - 1 - px;
                        const int x = nearest(ux, uprightWidth, kWidth);
                        const int y = nearest(uy, uprightHeight, kHeight);
                        const QRgb p = shown.pixel(px, py);
                        const int got[3] = {qRed(p), qGreen(p), qBlue(p)};
                        for (int c = 0; c < 3; ++c)
                            ASSERT_EQ(got[c], sample(raw ? 0 : c, x, y))
                                << "pixel " << px << ", " << py << ", channel " << c;
                    }
            }
    }
}

}  // namespace

// A picture drawn into a canvas that held another picture (the window gives its pictures back
// to be drawn into again) is the picture drawn afresh: black wherever the target rectangle does
// not reach (bars above and below, at the sides, all round, none), the frame inside it. Every
// filter and a quarter turn, since each fills what its picture leaves out.
TEST(PortRenderer, ACanvasDrawnAgainIsThePictureDrawnAfresh)
{
    const QSize size(131, 75);
    const struct {
        RectF target;
        const char* name;
    } targets[] = {
        {{0.0f, 1.0f, 0.0f, 1.0f}, "whole window"},
        {{0.0f, 1.0f, 0.2f, 0.7f}, "bars above and below"},
        {{0.3f, 0.9f, 0.0f, 1.0f}, "bars at the sides"},
        {{0.1f, 0.6f, 0.25f, 0.95f}, "bars all round"},
        {{0.0f, 0.01f, 0.0f, 0.02f}, "one pixel in the corner"},
    };
    const SourceFrame frame = testFrame(true);
    for (const Filter filter : {Filter::Nearest, Filter::Linear, Filter::Area})
        for (const int turns : {0, 1})
            for (const auto& t : targets) {
                SCOPED_TRACE(std::string(t.name) + ", filter " + std::to_string(int(filter)) + ", turned " +
                             std::to_string(turns));
                PortView view;
                view.filter = filter;
                view.quarterTurns = turns;
                view.target = t.target;
                const QImage fresh = renderPort(frame, view, size, 1.0, OverlayPainter());
                ASSERT_EQ(fresh.size(), size);
                QImage canvas(size, QImage::Format_RGB32);
                canvas.fill(qRgb(12, 200, 77));
                const QImage again = renderPort(frame, view, size, 1.0, OverlayPainter(), std::move(canvas));
                ASSERT_EQ(again, fresh);
                // Black exactly outside the pixels whose centres lie in the target rectangle.
                const double left = t.target.left * size.width(), right = t.target.right * size.width();
                const double top = t.target.top * size.height(), bottom = t.target.bottom * size.height();
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const bool inside = x >= std::lround(left) && x < std::lround(right) &&
                                            y >= std::lround(top) && y < std::lround(bottom);
                        if (!inside) {
                            ASSERT_EQ(again.pixel(x, y), qRgb(0, 0, 0)) << "pixel " << x << ", " << y;
                        }
                    }
            }
}
