/*
 * Builds frames whose four quadrants carry known values, and reads back what a widget paints so
 * that tests can compare the two. quadrantFrame encodes the values of two shared tables, and
 * expectedQuadrant takes its answer from the same tables, so both must agree on the quadrant
 * numbering and on which layouts are grey. WindowTest owns the window: a test takes its picture
 * with shown, picks a pixel with at and judges it with near.
 */
#include "DisplayTestSupport.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace displaytest {

// Indexed by quadrantOf. The extern declarations in the header give these constants external
// linkage; without them each const would stay local to this file.
const Rgb kQuadrantColours[4] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {230, 220, 60}};
const int kQuadrantGreys[4] = {30, 90, 160, 230};
const Rgb kBlack = {0, 0, 0};

// Must name the same layouts for which quadrantFrame reads the greys, since expectedQuadrant picks
// its table by it.
bool isMono(Layout layout)
{
    switch (layout) {
    case Layout::Mono8:
    case Layout::Mono10:
    case Layout::Mono12:
    case Layout::Mono10Packed:
    case Layout::Mono12Packed: return true;
    default: return false;
    }
}

int quadrantOf(int x, int y, int width, int height)
{
    // Halves round down, so the right and bottom quadrants take the odd column or row: at width 5,
    // columns 0-1 are left and 2-4 right.
    return (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
}

namespace {

int clampByte(double v)
{
    // Clamping is needed after rounding: a full blue of 255 gives U = 255.5, which rounds to 256
    // and would wrap to 0 in a byte.
    return std::min(255, std::max(0, int(std::lround(v))));
}

// ITU-R BT.601 over the full range of a byte, as the cameras send YUV 4:2:2 and the codec
// reads it back when it saves a picture.
void toYuv(const Rgb& c, int* y, int* u, int* v)
{
    *y = clampByte(0.299 * c.r + 0.587 * c.g + 0.114 * c.b);
    *u = clampByte(128 - 0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b);
    *v = clampByte(128 + 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b);
}

}  // namespace

std::vector<std::uint8_t> quadrantFrame(Layout layout, int width, int height, int pitch)
{
    std::vector<std::uint8_t> out;
    const auto grey = [&](int x, int y) { return kQuadrantGreys[quadrantOf(x, y, width, height)]; };
    const auto colour = [&](int x, int y) {
        return kQuadrantColours[quadrantOf(x, y, width, height)];
    };
    // Sizes the buffer and calls the writer for each pixel with the start of its row. A pitch
    // other than 0 must be at least rowBytes, or the last row would run past the buffer.
    const auto rows = [&](int rowBytes, auto pixel) {
        const int stride = pitch ? pitch : rowBytes;
        out.assign(size_t(stride) * height, 0xEE);  // padding must never show
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixel(&out[size_t(y) * stride], x, y);
    };
    switch (layout) {
    case Layout::Mono8:
        rows(width, [&](std::uint8_t* row, int x, int y) { row[x] = std::uint8_t(grey(x, y)); });
        break;
    case Layout::Mono10:
    case Layout::Mono12: {
        const int shift = layout == Layout::Mono10 ? 2 : 4;
        rows(width * 2, [&](std::uint8_t* row, int x, int y) {
            // Grey 230 in ten bits becomes 921 (0x399), stored low byte first as 0x99, 0x03;
            // shifting right by 2 gives 230 again.
            const int v = (grey(x, y) << shift) | 1;  // low bits set: they must not matter
            row[2 * x] = std::uint8_t(v & 0xFF);
            row[2 * x + 1] = std::uint8_t(v >> 8);
        });
        break;
    }
    case Layout::Mono10Packed:
    case Layout::Mono12Packed: {
        const int shift = layout == Layout::Mono10Packed ? 2 : 4;
        const int lowMask = (1 << shift) - 1;
        // Pixels are packed as one run without regard to row ends or pitch, so with an odd width a
        // pair spans two rows.
        std::vector<int> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back((grey(x, y) << shift) | lowMask);
        // The loop below reads two pixels at a time; an odd count needs a filler for the last
        // group.
        if (pixels.size() % 2)
            pixels.push_back(0);
        for (size_t i = 0; i < pixels.size(); i += 2) {
            const int p0 = pixels[i], p1 = pixels[i + 1];
            out.push_back(std::uint8_t(p0 >> shift));
            // The middle byte holds the low bits of both pixels, the first's from bit 0 and the
            // second's from bit 4: 0x33 for ten bits, 0xFF for twelve.
            out.push_back(std::uint8_t((p0 & lowMask) | ((p1 & lowMask) << 4)));
            out.push_back(std::uint8_t(p1 >> shift));
        }
        break;
    }
    case Layout::Uyvy:
    case Layout::Yuyv:
        rows(width * 2, [&](std::uint8_t* row, int x, int y) {
            int yy, u, v;
            toYuv(colour(x, y), &yy, &u, &v);
            // Two neighbours share four bytes with one U and one V, and the right pixel's chroma
            // overwrites the left's. Width must be even: at width 5 the last pixel would touch
            // byte 10 of a 10-byte row.
            std::uint8_t* pair = row + (x / 2) * 4;
            if (layout == Layout::Uyvy) {
                pair[0] = std::uint8_t(u);
                pair[2] = std::uint8_t(v);
                pair[x % 2 ? 3 : 1] = std::uint8_t(yy);
            } else {
                pair[1] = std::uint8_t(u);
                pair[3] = std::uint8_t(v);
                pair[x % 2 ? 2 : 0] = std::uint8_t(yy);
            }
        });
        break;
    case Layout::Rgb24:
        rows(width * 3, [&](std::uint8_t* row, int x, int y) {
            const Rgb c = colour(x, y);
            row[3 * x] = std::uint8_t(c.r);
            row[3 * x + 1] = std::uint8_t(c.g);
            row[3 * x + 2] = std::uint8_t(c.b);
        });
        break;
    case Layout::Bgrx32:
        rows(width * 4, [&](std::uint8_t* row, int x, int y) {
            const Rgb c = colour(x, y);
            row[4 * x] = std::uint8_t(c.b);
            row[4 * x + 1] = std::uint8_t(c.g);
            row[4 * x + 2] = std::uint8_t(c.r);
            row[4 * x + 3] = 0;  // the unused byte: must not make the picture transparent
        });
        break;
    }
    return out;
}

Rgb expectedQuadrant(Layout layout, int quadrant)
{
    if (isMono(layout)) {
        const int g = kQuadrantGreys[quadrant];
        return {g, g, g};
    }
    // YUV layouts get the unconverted colour too, so comparing them needs a tolerance for
    // rounding.
    return kQuadrantColours[quadrant];
}

// The tolerance is inclusive and applies to each channel separately; alpha is ignored.
bool near(QRgb pixel, const Rgb& expected, int tolerance)
{
    return std::abs(qRed(pixel) - expected.r) <= tolerance &&
           std::abs(qGreen(pixel) - expected.g) <= tolerance &&
           std::abs(qBlue(pixel) - expected.b) <= tolerance;
}

std::string describe(QRgb pixel)
{
    std::ostringstream s;
    s << "(" << qRed(pixel) << ", " << qGreen(pixel) << ", " << qBlue(pixel) << ")";
    return s.str();
}

void WindowTest::SetUp()
{
    dorvtest::IsolatedTest::SetUp();
    m_window = makeWindow(128, 96);
}

void WindowTest::TearDown()
{
    m_window.reset();
    // Handles events still queued once the window is gone, before the base class tears down its
    // environment.
    QApplication::processEvents();
    dorvtest::IsolatedTest::TearDown();
}

std::unique_ptr<QWidget> WindowTest::makeWindow(int width, int height)
{
    auto widget = std::make_unique<QWidget>();
    widget->resize(width, height);
    // Asking for the id forces a native window to be created, which display calls need as their
    // target.
    widget->winId();
    widget->show();
    return widget;
}

std::uintptr_t WindowTest::idOf(QWidget* widget) const
{
    return std::uintptr_t(widget->winId());
}

QImage WindowTest::shown(QWidget* widget)
{
    // grab() renders the widget through its paint code rather than reading the screen, so it must
    // run on the GUI thread. RGB32 makes every pixel opaque, which lets whole values be compared.
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb WindowTest::at(const QImage& image, double fx, double fy)
{
    // Fractions keep the lookup independent of the image's size. A fraction of 1.0 would give
    // column 128 of 128, so it is held to 127; negative fractions are not caught.
    return image.pixel(std::min(image.width() - 1, int(fx * image.width())),
                       std::min(image.height() - 1, int(fy * image.height())));
}

}  // namespace displaytest
