// Pixel conversion against hand-written golden frames, and the Bayer methods against a
// plain per-pixel statement of their rules on random frames of many sizes.
#include "Frames.h"
#include "ImgCodec.h"
#include "KernelBuild.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdlib.h>
#include <random>
#include <string>

using frames::Bytes;

namespace {

// Every case runs on the processor's best build of the pixel loops and on the baseline one.
class Conversion : public dorvtest::IsolatedTest, public ::testing::WithParamInterface<const char*>
{
protected:
    // The build is chosen before the handle is created, so that the handle and each conversion
    // made through it run under the build named by the test parameter.
    void SetUp() override
    {
        IsolatedTest::SetUp();
        const bool generic = std::string(GetParam()) == "generic";
        imgcodec::setKernelBuild(generic ? imgcodec::KernelBuild::Generic : imgcodec::KernelBuild::Best);
        // Only the generic choice is asserted: a processor without the better loops may
        // legitimately stay on the baseline after asking for Best, and then both parameters
        // exercise the same code.
        ASSERT_TRUE(!generic || imgcodec::kernelBuild() == imgcodec::KernelBuild::Generic);
        handle = WOX_IC_CreateHandle();
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        EXPECT_EQ(WOX_IC_DestroyHandle(handle), WOX_IC_OK);
        // The build choice is not tied to the handle and outlives it, so it is put back to what
        // the environment asks for; otherwise the next test would inherit this one's build.
        imgcodec::chooseKernelBuildFromEnvironment();
        IsolatedTest::TearDown();
    }

    // Covers the four target formats. RGB8 and BGR8 share the final 3, and so would a source
    // format passed by mistake, which would give a wrongly sized target.
    static uint32_t bytesPerPixel(uint32_t type)
    {
        return type == WOX_IC_PIXEL_MONO8 ? 1 : type == WOX_IC_PIXEL_DISPLAY32 ? 4 : 3;
    }

    // Runs one conversion into a target of exactly the size the frame needs and returns that
    // target. Without a status pointer any result but OK fails the test; with one, the caller
    // judges the status and gets the buffer back even after a failure. Width and height are
    // narrowed to 16 bits, so frames must stay below 65536 on a side.
    Bytes convert(uint32_t srcType, const Bytes& src, int w, int h, uint32_t dstType, uint32_t method,
                  int* status = nullptr)
    {
        // The 0xEE fill makes bytes the codec never wrote stand out in the comparison, unless the
        // expected value happens to be 238 too.
        Bytes out(size_t(w) * h * bytesPerPixel(dstType), 0xEE);
        WOX_IC_PixelConvertParam p{};
        p.width = uint16_t(w);
        p.height = uint16_t(h);
        p.srcPixelType = srcType;
        p.srcData = src.data();
        p.srcLength = uint32_t(src.size());
        p.dstPixelType = dstType;
        p.dstData = out.data();
        p.dstBufferSize = uint32_t(out.size());
        p.bayerMethod = method;
        const int st = WOX_IC_ConvertPixelType(handle, &p);
        if (status) {
            *status = st;
        } else {
            EXPECT_EQ(st, WOX_IC_OK);
        }
        // The reported length has to be the full frame, for example 12 bytes for 3x1 in DISPLAY32.
        // After a failure this is not checked here.
        if (st == WOX_IC_OK) {
            EXPECT_EQ(p.dstLength, out.size());
        }
        return out;
    }

    WOX_IC_HANDLE handle = nullptr;
};

struct PointCase {
    const char* name;
    uint32_t srcType;
    int w, h;
    // Must hold as many bytes as srcType needs for w x h pixels, because its size is passed on as
    // the source length.
    Bytes src;
    uint32_t dstType;
    Bytes expected;
};

// The colour-difference cases centre on 128. U 128, Y 100, V 228 gives red 100 + 1.402 * 100 =
// 240, green 100 - 0.714 * 100 = 29 and blue 100. An odd last UYVY pixel has a U but no V, and its
// V counts as neutral: U 28, Y 100 gives red 100, green 134 and a blue that clamps from -77 to 0.
TEST_P(Conversion, PointFormatsMatchGoldenFrames)
{
    const uint32_t M8 = WOX_IC_PIXEL_MONO8, RGB = WOX_IC_PIXEL_RGB8, BGR = WOX_IC_PIXEL_BGR8,
                   D32 = WOX_IC_PIXEL_DISPLAY32;
    // Unpacked samples are little-endian: bytes 01 02 are 0x201 = 513, and 513 >> 2 = 128. In the
    // 12-bit case above its depth, 0x1000 >> 4 is 256, which has to become 255 and not wrap to 0.
    // Packed formats hold two pixels in three bytes with the high bits in the outer ones, so the
    // middle byte does not affect an 8-bit result. The 1x3 packed case shows that pairs run on
    // across row ends.
    const std::vector<PointCase> cases = {
        {"mono8 to mono8", WOX_IC_PIXEL_MONO8, 3, 1, {0, 128, 255}, M8, {0, 128, 255}},
        {"mono8 to rgb", WOX_IC_PIXEL_MONO8, 3, 1, {0, 128, 255}, RGB, {0, 0, 0, 128, 128, 128, 255, 255, 255}},
        {"mono8 to display", WOX_IC_PIXEL_MONO8, 1, 3, {0, 128, 255}, D32,
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"mono10 drops two low bits", WOX_IC_PIXEL_MONO10, 3, 1, {0x03, 0x00, 0x01, 0x02, 0xFF, 0x03}, M8,
         {0, 128, 255}},
        {"mono12 drops four low bits", WOX_IC_PIXEL_MONO12, 3, 1, {0x0F, 0x00, 0x00, 0x08, 0xFF, 0x0F}, M8,
         {0, 128, 255}},
        {"mono12 above its depth saturates", WOX_IC_PIXEL_MONO12, 2, 1, {0xFF, 0xFF, 0x00, 0x10}, M8, {255, 255}},
        {"mono10 packed, odd count", WOX_IC_PIXEL_MONO10_PACKED, 3, 1, {0x00, 0x31, 0x80, 0xFF}, M8, {0, 128, 255}},
        {"mono12 packed, odd count", WOX_IC_PIXEL_MONO12_PACKED, 1, 3, {0x12, 0x63, 0x45, 0xFF}, M8,
         {0x12, 0x45, 0xFF}},
        {"mono12 packed to rgb", WOX_IC_PIXEL_MONO12_PACKED, 2, 1, {0x12, 0x63, 0x45}, RGB,
         {0x12, 0x12, 0x12, 0x45, 0x45, 0x45}},
        {"mono10 to display", WOX_IC_PIXEL_MONO10, 1, 1, {0x00, 0x02}, D32, {128, 128, 128, 255}},
        {"rgb to rgb", WOX_IC_PIXEL_RGB8, 2, 1, {10, 20, 30, 40, 50, 60}, RGB, {10, 20, 30, 40, 50, 60}},
        {"rgb to display", WOX_IC_PIXEL_RGB8, 1, 1, {10, 20, 30}, D32, {30, 20, 10, 255}},
        {"rgb to mono (BT.601 luma)", WOX_IC_PIXEL_RGB8, 2, 1, {10, 20, 30, 255, 255, 255}, M8, {18, 255}},
        {"bgr to rgb", WOX_IC_PIXEL_BGR8, 1, 1, {30, 20, 10}, RGB, {10, 20, 30}},
        {"bgr to display", WOX_IC_PIXEL_BGR8, 1, 1, {30, 20, 10}, D32, {30, 20, 10, 255}},
        {"bgr to mono", WOX_IC_PIXEL_BGR8, 1, 1, {30, 20, 10}, M8, {18}},
        {"bgr to bgr", WOX_IC_PIXEL_BGR8, 1, 1, {30, 20, 10}, BGR, {30, 20, 10}},
        {"rgb to bgr", WOX_IC_PIXEL_RGB8, 1, 1, {10, 20, 30}, BGR, {30, 20, 10}},
        {"mono10 packed to bgr", WOX_IC_PIXEL_MONO10_PACKED, 1, 1, {0x80}, BGR, {128, 128, 128}},
        {"uyvy to bgr", WOX_IC_PIXEL_YUV422_UYVY, 3, 1, {128, 100, 228, 100, 28, 100}, BGR,
         {100, 29, 240, 100, 29, 240, 0, 134, 100}},
        {"uyvy grey, odd count", WOX_IC_PIXEL_YUV422_UYVY, 3, 1, {128, 50, 128, 200, 128, 90}, RGB,
         {50, 50, 50, 200, 200, 200, 90, 90, 90}},
        {"uyvy red-ish", WOX_IC_PIXEL_YUV422_UYVY, 2, 1, {128, 100, 228, 100}, RGB, {240, 29, 100, 240, 29, 100}},
        {"uyvy clamps blue", WOX_IC_PIXEL_YUV422_UYVY, 2, 1, {28, 100, 128, 100}, RGB, {100, 134, 0, 100, 134, 0}},
        {"yuyv to display", WOX_IC_PIXEL_YUV422_YUYV, 2, 1, {100, 128, 100, 228}, D32,
         {100, 29, 240, 255, 100, 29, 240, 255}},
        {"yuyv to mono is Y", WOX_IC_PIXEL_YUV422_YUYV, 3, 1, {10, 0, 20, 255, 30, 0}, M8, {10, 20, 30}},
        {"uyvy to mono is Y", WOX_IC_PIXEL_YUV422_UYVY, 2, 1, {0, 10, 255, 20}, M8, {10, 20}},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.srcType, c.src, c.w, c.h, c.dstType, WOX_IC_BAYER_BILINEAR), c.expected);
    }
}

// ---- Bayer ----

struct Rgb {
    // Kept as int so that the reference arithmetic can work without wrapping; expand narrows to
    // bytes, so values must already lie in 0 to 255.
    int r, g, b;
};

// Turns expected colours into the byte layout of a target, so one list of pixels serves for all
// four. Any type other than the three colour layouts is written as one luma byte.
Bytes expand(const std::vector<Rgb>& px, uint32_t dstType)
{
    Bytes out;
    for (const Rgb& p : px) {
        if (dstType == WOX_IC_PIXEL_RGB8) {
            out.insert(out.end(), {uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)});
        } else if (dstType == WOX_IC_PIXEL_BGR8) {
            out.insert(out.end(), {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r)});
        } else if (dstType == WOX_IC_PIXEL_DISPLAY32) {
            out.insert(out.end(), {uint8_t(p.b), uint8_t(p.g), uint8_t(p.r), 255});
        } else {
            // The weights add up to 256, so a grey comes out unchanged, and 128 rounds to nearest.
            // For 200, 100, 50 the sum is 15400 + 15000 + 1450 + 128 = 31978, and >> 8 gives 124.
            out.push_back(uint8_t((77 * p.r + 150 * p.g + 29 * p.b + 128) >> 8));
        }
    }
    return out;
}

TEST_P(Conversion, EveryBayerFormatMethodAndTargetKeepsFlatColours)
{
    // A flat colour must come out unchanged everywhere, borders included: any mix-up of
    // the order, the depth reduction or the packing shows as a wrong channel.
    const Rgb colour{200, 100, 50};
    // From 2x2, the smallest frame with all three colours, to mixes of odd and even sides, which
    // change the colour found at the right and bottom borders and leave packed formats with a lone
    // last pixel.
    const std::pair<int, int> sizes[] = {{2, 2}, {3, 3}, {5, 4}, {4, 5}, {7, 5}, {12, 9}};
    for (const frames::BayerType& t : frames::allBayerTypes()) {
        for (auto [w, h] : sizes) {
            Bytes rgb;
            for (int i = 0; i < w * h; ++i)
                rgb.insert(rgb.end(), {uint8_t(colour.r), uint8_t(colour.g), uint8_t(colour.b)});
            // The colour frame is first sampled to one value per pixel at the red position of this
            // type, then stored in its depth and packing. The mosaic step must use the same redX
            // and redY that t.codec stands for, or the channels would swap.
            const Bytes src = frames::encode(frames::mosaicOf(rgb, w, h, t.redX, t.redY), t.depth, t.store);
            for (uint32_t method : {0u, 1u, 2u}) {
                for (uint32_t dst : {uint32_t(WOX_IC_PIXEL_RGB8), uint32_t(WOX_IC_PIXEL_BGR8),
                                     uint32_t(WOX_IC_PIXEL_DISPLAY32), uint32_t(WOX_IC_PIXEL_MONO8)}) {
                    SCOPED_TRACE(std::string(t.name) + " " + std::to_string(w) + "x" + std::to_string(h)
                                 + " method " + std::to_string(method) + " target " + std::to_string(dst));
                    EXPECT_EQ(convert(t.codec, src, w, h, dst, method),
                              expand(std::vector<Rgb>(size_t(w) * h, colour), dst));
                }
            }
        }
    }
}

TEST_P(Conversion, BayerBordersOfAnOddFrameMirrorInward)
{
    // 3x3 RGGB, every pixel a border pixel:
    //   R10 G20 R30
    //   G40 B50 G60
    //   R70 G80 R90
    const Bytes mosaic = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    // Top left is a red site: its green is the mean of 20, 20, 40 and 40 once the missing
    // neighbours are mirrored, so 30, and all four diagonals land on the 50. The green 20 beside
    // it takes red from left and right, (10 + 30) / 2 = 20.
    const std::vector<Rgb> bilinear = {
        {10, 30, 50}, {20, 20, 50}, {30, 40, 50},
        {40, 40, 50}, {50, 50, 50}, {60, 60, 50},
        {70, 60, 50}, {80, 80, 50}, {90, 70, 50},
    };
    // Missing colours are copied from the left, above or above left, never averaged. The 60 at the
    // end of the middle row takes blue 50 from its left and red 30 from above; the top left 10
    // finds its green 20 at column -1, mirrored to column 1.
    const std::vector<Rgb> nearest = {
        {10, 20, 50}, {10, 20, 50}, {30, 20, 50},
        {10, 40, 50}, {10, 40, 50}, {30, 60, 50},
        {70, 80, 50}, {70, 80, 50}, {90, 80, 50},
    };
    EXPECT_EQ(convert(WOX_IC_PIXEL_BAYER_RG8, mosaic, 3, 3, WOX_IC_PIXEL_RGB8, WOX_IC_BAYER_BILINEAR),
              expand(bilinear, WOX_IC_PIXEL_RGB8));
    EXPECT_EQ(convert(WOX_IC_PIXEL_BAYER_RG8, mosaic, 3, 3, WOX_IC_PIXEL_RGB8, WOX_IC_BAYER_NEAREST),
              expand(nearest, WOX_IC_PIXEL_RGB8));

    // The same bytes read as BGGR swap red and blue and nothing else.
    auto swapped = [](std::vector<Rgb> px) {
        for (Rgb& p : px)
            std::swap(p.r, p.b);
        return px;
    };
    // The swapped lists stay in red, green, blue order; expand then applies the display layout, so
    // this also checks the order of the bytes in that target.
    EXPECT_EQ(convert(WOX_IC_PIXEL_BAYER_BG8, mosaic, 3, 3, WOX_IC_PIXEL_DISPLAY32, WOX_IC_BAYER_BILINEAR),
              expand(swapped(bilinear), WOX_IC_PIXEL_DISPLAY32));
    EXPECT_EQ(convert(WOX_IC_PIXEL_BAYER_BG8, mosaic, 3, 3, WOX_IC_PIXEL_DISPLAY32, WOX_IC_BAYER_NEAREST),
              expand(swapped(nearest), WOX_IC_PIXEL_DISPLAY32));
}

// A grey step has no colour of its own, so any tint or in-between value is an interpolation error.
// Along the step the gradient is zero, so the edge-aware green is exact; the differences between
// raw value and green are then zero too, which makes red and blue exact.
TEST_P(Conversion, EdgeAwareMethodKeepsAGreyStepSharpWhereBilinearBlurs)
{
    for (bool vertical : {true, false}) {
        for (auto [w, h] : {std::pair<int, int>{8, 6}, {7, 7}, {11, 5}}) {
            Bytes rgb;
            std::vector<Rgb> grey;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // With the vertical step, a red or blue site in column 2 has a horizontal
                    // gradient of |20 - 200| + |40 - 20 - 200| = 360 and a vertical one of 0, so
                    // its green is 20. Bilinear would mix in the 200: (20 + 200 + 20 + 20) / 4 =
                    // 65.
                    const int v = (vertical ? x : y) < 3 ? 20 : 200;
                    rgb.insert(rgb.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
                    grey.push_back({v, v, v});
                }
            }
            for (const frames::BayerType& t : frames::allBayerTypes()) {
                // The mosaic is passed on as it is, one byte per pixel, without encode; other
                // depths would need their own storage.
                if (t.depth != frames::Depth::Eight)
                    continue;
                SCOPED_TRACE(std::string(t.name) + (vertical ? " vertical " : " horizontal ") + std::to_string(w)
                             + "x" + std::to_string(h));
                const Bytes mosaic = frames::mosaicOf(rgb, w, h, t.redX, t.redY);
                EXPECT_EQ(convert(t.codec, mosaic, w, h, WOX_IC_PIXEL_RGB8, WOX_IC_BAYER_EDGE),
                          expand(grey, WOX_IC_PIXEL_RGB8));
                // Proves that the frame really tells the methods apart: if bilinear kept the step
                // as well, the check before it would say nothing about edge awareness.
                EXPECT_NE(convert(t.codec, mosaic, w, h, WOX_IC_PIXEL_RGB8, WOX_IC_BAYER_BILINEAR),
                          expand(grey, WOX_IC_PIXEL_RGB8));
            }
        }
    }
}

// The rules of the three methods, one pixel at a time, with mirrored fetches.
class ReferenceDemosaic
{
public:
    // Keeps a reference to the mosaic and not a copy, so the frame must outlive this object.
    ReferenceDemosaic(const Bytes& m, int w, int h, int redX, int redY)
        : m_m(m), m_w(w), m_h(h), m_rx(redX), m_ry(redY)
    {
    }

    // The edge method needs two passes: red and blue are rebuilt from neighbours' greens,
    // including those right and below, so the whole green plane has to exist before the first
    // pixel is made. The method must be one of the three known ones, since the default branch of
    // pixel reads m_green, which is filled for the edge method alone.
    std::vector<Rgb> run(uint32_t method)
    {
        if (method == WOX_IC_BAYER_EDGE) {
            m_green.assign(size_t(m_w) * m_h, 0);
            for (int y = 0; y < m_h; ++y)
                for (int x = 0; x < m_w; ++x)
                    m_green[size_t(y) * m_w + x] = uint8_t(edgeGreen(x, y));
        }
        std::vector<Rgb> out;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                out.push_back(pixel(method, x, y));
        return out;
    }

private:
    // Reflects around the border pixel without repeating it: -1 becomes 1, and n becomes n - 2.
    // Both steps keep odd indices odd and even ones even, so a mirrored fetch lands on the same
    // mosaic colour. It loops because a small frame may need two reflections: for n = 2, index 3
    // goes to -1 and then to 1. n must be at least 2, or the loop would not end.
    static int mirror(int i, int n)
    {
        while (i < 0 || i >= n)
            i = i < 0 ? -i : 2 * (n - 1) - i;
        return i;
    }
    int at(int x, int y) const { return m_m[size_t(mirror(y, m_h)) * m_w + mirror(x, m_w)]; }
    int g(int x, int y) const { return m_green[size_t(mirror(y, m_h)) * m_w + mirror(x, m_w)]; }
    // The code below reads 0 as red and 1 as green. The position is not mirrored here, so x may be
    // one past the row.
    int colour(int x, int y) const { return frames::siteColour(x, y, m_rx, m_ry); }
    static int clamp(int v) { return std::min(255, std::max(0, v)); }

    // Estimates green at a red or blue site from the direction that changes less; a green site
    // keeps its own sample.
    int edgeGreen(int x, int y) const
    {
        if (colour(x, y) == 1)
            return at(x, y);
        const int c = at(x, y);
        // Pixels two steps away have the same colour as this one, so this measures how far it
        // stands out from them. A quarter of it corrects the mean of the two greens: with 100
        // between 80 and 80, lh is 40, and greens 60 and 70 give 65 + 10 = 75.
        const int lh = 2 * c - at(x - 2, y) - at(x + 2, y);
        const int lv = 2 * c - at(x, y - 2) - at(x, y + 2);
        const double eh = (at(x - 1, y) + at(x + 1, y)) / 2.0 + lh / 4.0;
        const double ev = (at(x, y - 1) + at(x, y + 1)) / 2.0 + lv / 4.0;
        // Adds the jump between the two greens to the bend in the site's own colour; for the
        // numbers above, 10 + 40 = 50.
        const int dh = std::abs(at(x - 1, y) - at(x + 1, y)) + std::abs(lh);
        const int dv = std::abs(at(x, y - 1) - at(x, y + 1)) + std::abs(lv);
        // The smaller gradient wins, and a tie takes the mean of both estimates. The halves and
        // quarters stay in floating point until here, so rounding happens once.
        const double e = dh < dv ? eh : dv < dh ? ev : (eh + ev) / 2;
        // The correction can leave the byte range: greens of 255 around a 255 whose like
        // neighbours are 0 give 255 + 510 / 4 = 382.5, clamped to 255. Floor of e + 0.5 rounds
        // halves upward for negative values as well.
        return clamp(int(std::floor(e + 0.5)));
    }

    // Works in terms of the row rather than of red and blue: c is the colour that shares this row
    // with green, d the one found in the rows above and below. One set of rules thus serves both
    // kinds of row, and the return puts the two into place.
    Rgb pixel(uint32_t method, int x, int y) const
    {
        // A green pixel cannot tell its row by itself, so its right neighbour decides: red there
        // means a red row.
        const bool redRow = colour(x, y) == 0 || (colour(x, y) == 1 && colour(x + 1, y) == 0);
        const bool site = colour(x, y) != 1;
        int c = 0, gr = 0, d = 0;
        // Rounds halves up. The callers divide by 2.0 or 4.0, since integer division would cut the
        // fraction off first: a sum of 10 over four is 2.5 and must give 3.
        auto avg = [](double v) { return int(std::floor(v + 0.5)); };
        switch (method) {
        case WOX_IC_BAYER_NEAREST:
            c = site ? at(x, y) : at(x - 1, y);
            gr = site ? at(x - 1, y) : at(x, y);
            d = site ? at(x - 1, y - 1) : at(x, y - 1);
            break;
        case WOX_IC_BAYER_BILINEAR:
            // At a red or blue site green lies on the four sides and the opposite colour on the
            // four diagonals. At a green pixel c lies left and right and d above and below, so two
            // samples are averaged.
            if (site) {
                c = at(x, y);
                gr = avg((at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1)) / 4.0);
                d = avg((at(x - 1, y - 1) + at(x + 1, y - 1) + at(x - 1, y + 1) + at(x + 1, y + 1)) / 4.0);
            } else {
                c = avg((at(x - 1, y) + at(x + 1, y)) / 2.0);
                gr = at(x, y);
                d = avg((at(x, y - 1) + at(x, y + 1)) / 2.0);
            }
            break;
        default: {
            gr = g(x, y);
            // How far a sample stands above the green at the same place, for example 120 - 100 =
            // 20; it may be negative. It is meaningful at red and blue sites, and the positions
            // passed below are such sites.
            auto diff = [&](int px, int py) { return at(px, py) - g(px, py); };
            if (site) {
                c = at(x, y);
                // Interpolates the differences instead of the raw colour, so red and blue follow
                // the detail in green. With green 100 and differences 10, 20, -5 and 0 the result
                // is 100 + 25 / 4 = 106.25, rounded to 106; sums outside 0 to 255 are clamped.
                d = clamp(avg(gr + (diff(x - 1, y - 1) + diff(x + 1, y - 1) + diff(x - 1, y + 1) + diff(x + 1, y + 1))
                                       / 4.0));
            } else {
                c = clamp(avg(gr + (diff(x - 1, y) + diff(x + 1, y)) / 2.0));
                d = clamp(avg(gr + (diff(x, y - 1) + diff(x, y + 1)) / 2.0));
            }
            break;
        }
        }
        return redRow ? Rgb{c, gr, d} : Rgb{d, gr, c};
    }

    const Bytes& m_m;
    int m_w, m_h, m_rx, m_ry;
    // Green after rounding and clamping to a byte. The differences are taken from these values,
    // and because results are compared exactly, keeping fractions here could shift red or blue by
    // one.
    Bytes m_green;
};

TEST_P(Conversion, BayerInteriorAndBordersFollowTheSameRulesAtEverySize)
{
    // A fixed seed gives the same frames on each run and for both builds. All sizes and types draw
    // from this one sequence, so adding a size changes the frames that follow it.
    std::mt19937 rng(1234);
    // 35 and 67 wide: the vector pair loops (sixteen pairs a round) end exactly at the last pair.
    const std::pair<int, int> sizes[] = {{2, 2}, {3, 2},  {2, 3},   {4, 4},  {5, 5}, {6, 7},
                                         {9, 8}, {31, 17}, {64, 40}, {35, 5}, {67, 4}};
    for (const frames::BayerType& t : frames::allBayerTypes()) {
        if (t.depth != frames::Depth::Eight)
            continue;
        for (auto [w, h] : sizes) {
            Bytes mosaic(size_t(w) * h);
            for (uint8_t& v : mosaic)
                v = uint8_t(rng());
            ReferenceDemosaic ref(mosaic, w, h, t.redX, t.redY);
            for (uint32_t method : {0u, 1u, 2u}) {
                SCOPED_TRACE(std::string(t.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " method "
                             + std::to_string(method));
                // Computed once per method and compared in three byte layouts, so a failure in
                // just one of them points at the writing of pixels and not at the interpolation.
                const std::vector<Rgb> expected = ref.run(method);
                EXPECT_EQ(convert(t.codec, mosaic, w, h, WOX_IC_PIXEL_RGB8, method),
                          expand(expected, WOX_IC_PIXEL_RGB8));
                EXPECT_EQ(convert(t.codec, mosaic, w, h, WOX_IC_PIXEL_DISPLAY32, method),
                          expand(expected, WOX_IC_PIXEL_DISPLAY32));
                EXPECT_EQ(convert(t.codec, mosaic, w, h, WOX_IC_PIXEL_BGR8, method),
                          expand(expected, WOX_IC_PIXEL_BGR8));
            }
        }
    }
}

// A display converts runs of a row into planar red, green and blue rows: the channels of the
// whole converted frame there, for every run (borders included), row, Bayer order and Mono8.
TEST_P(Conversion, DisplayPlanesOfAnyRunAreTheWholeFramesChannels)
{
    std::mt19937 rng(99);
    // Mono8 has no mosaic but goes through the same call, so it joins the 8-bit Bayer types here.
    std::vector<std::pair<const char*, uint32_t>> types = {{"Mono8", WOX_IC_PIXEL_MONO8}};
    for (const frames::BayerType& t : frames::allBayerTypes())
        if (t.depth == frames::Depth::Eight)
            types.emplace_back(t.name, t.codec);
    const std::pair<int, int> sizes[] = {{2, 2}, {5, 5}, {9, 8}, {70, 6}, {35, 5}, {67, 4}};
    for (const auto& type : types) {
        for (auto [w, h] : sizes) {
            Bytes mosaic(size_t(w) * h);
            for (uint8_t& v : mosaic)
                v = uint8_t(rng());
            for (uint32_t method : {0u, 1u}) {
                // The full conversion serves as the expected result; for the Bayer types the test
                // before this one checks it against the reference.
                const Bytes whole = convert(type.second, mosaic, w, h, WOX_IC_PIXEL_DISPLAY32, method);
                // The whole row, each border column alone, the inside without borders, the right
                // half up to the end, and a stretch in the middle. For w = 5 the right half starts
                // at 2 and has 3 columns. Starts fall on odd and even columns, so a run may begin
                // on either colour of its row.
                const std::pair<int, int> runs[] = {{0, w}, {0, 1}, {w - 1, 1}, {1, w - 2}, {w / 2, (w + 1) / 2},
                                                    {w / 3, std::max(1, w / 3)}};
                for (int y = 0; y < h; ++y) {
                    for (auto [x0, n] : runs) {
                        // At w = 2 the run without borders has no columns left.
                        if (n <= 0)
                            continue;
                        SCOPED_TRACE(std::string(type.first) + " " + std::to_string(w) + "x" + std::to_string(h) +
                                     " method " + std::to_string(method) + " row " + std::to_string(y) + " from " +
                                     std::to_string(x0) + ", " + std::to_string(n));
                        // Exactly n bytes each: a write past them is reported.
                        std::vector<Bytes> planes(3, Bytes(size_t(n), 0xEE));
                        ASSERT_EQ(WOX_IC_ConvertDisplayPlanes(type.second, mosaic.data(), mosaic.size(), uint32_t(w),
                                                              uint32_t(h), method, uint32_t(y), uint32_t(x0),
                                                              uint32_t(n), planes[0].data(), planes[1].data(),
                                                              planes[2].data()),
                                  WOX_IC_OK);
                        for (int x = 0; x < n; ++x) {
                            // Four bytes per pixel in the order blue, green, red, 255, which is
                            // why red is read from index 2. In a 5 wide frame, row 2, column 1
                            // starts at 4 * (2 * 5 + 1) = 44.
                            const uint8_t* pixel = whole.data() + 4 * (size_t(y) * w + size_t(x0 + x));
                            ASSERT_EQ(planes[0][size_t(x)], pixel[2]) << "red at column " << x0 + x;
                            ASSERT_EQ(planes[1][size_t(x)], pixel[1]) << "green at column " << x0 + x;
                            ASSERT_EQ(planes[2][size_t(x)], pixel[0]) << "blue at column " << x0 + x;
                        }
                    }
                }
            }
        }
    }
    // The edge-aware method needs the whole frame; runs past the row and missing planes are refused.
    Bytes mosaic(64, 7), plane(8);
    EXPECT_EQ(WOX_IC_ConvertDisplayPlanes(WOX_IC_PIXEL_BAYER_RG8, mosaic.data(), mosaic.size(), 8, 8, 2, 0, 0, 8,
                                          plane.data(), plane.data(), plane.data()),
              WOX_IC_E_NOT_SUPPORTED);
    // Starting at column 4, five columns would end at 9 in a row of 8. The planes have room for
    // five bytes, so the run itself is the reason for the refusal.
    EXPECT_EQ(WOX_IC_ConvertDisplayPlanes(WOX_IC_PIXEL_BAYER_RG8, mosaic.data(), mosaic.size(), 8, 8, 1, 0, 4, 5,
                                          plane.data(), plane.data(), plane.data()),
              WOX_IC_E_PARAM);
    EXPECT_EQ(WOX_IC_ConvertDisplayPlanes(WOX_IC_PIXEL_BAYER_RG8, mosaic.data(), mosaic.size(), 8, 8, 1, 0, 0, 8,
                                          plane.data(), nullptr, plane.data()),
              WOX_IC_E_PARAM);
}

TEST_P(Conversion, BadRequestsGetAStatusAndLeaveTheTargetAlone)
{
    // All cases share these four bytes, and no srcLen in the table exceeds 4, so the stated length
    // never runs past the real source.
    const Bytes four(4, 7);
    struct Case {
        const char* name;
        uint32_t srcType;
        int w, h;
        size_t srcLen;
        uint32_t dstType;
        uint32_t method;
        size_t dstSize;
        int status;
    };
    // Each row breaks one rule, so the status shows which check answered. Four MONO10 pixels need
    // 8 bytes and get 4; three packed 12-bit pixels need 4 and get 3; 2x2 in RGB8 needs 12 and is
    // offered 11.
    const Case cases[] = {
        {"unknown source", 99, 2, 2, 4, WOX_IC_PIXEL_RGB8, 1, 12, WOX_IC_E_NOT_SUPPORTED},
        {"display format is no source", WOX_IC_PIXEL_DISPLAY32, 1, 1, 4, WOX_IC_PIXEL_RGB8, 1, 12,
         WOX_IC_E_NOT_SUPPORTED},
        {"unknown target", WOX_IC_PIXEL_MONO8, 2, 2, 4, WOX_IC_PIXEL_MONO10, 1, 12, WOX_IC_E_NOT_SUPPORTED},
        {"short source", WOX_IC_PIXEL_MONO10, 2, 2, 4, WOX_IC_PIXEL_MONO8, 1, 4, WOX_IC_E_PARAM},
        {"short packed source", WOX_IC_PIXEL_MONO12_PACKED, 3, 1, 3, WOX_IC_PIXEL_MONO8, 1, 3, WOX_IC_E_PARAM},
        {"small target", WOX_IC_PIXEL_MONO8, 2, 2, 4, WOX_IC_PIXEL_RGB8, 1, 11, WOX_IC_E_BUFFER_SMALL},
        {"zero width", WOX_IC_PIXEL_MONO8, 0, 2, 4, WOX_IC_PIXEL_RGB8, 1, 12, WOX_IC_E_PARAM},
        {"one-row mosaic lacks a colour", WOX_IC_PIXEL_BAYER_RG8, 4, 1, 4, WOX_IC_PIXEL_RGB8, 1, 12, WOX_IC_E_PARAM},
        {"unknown method", WOX_IC_PIXEL_BAYER_RG8, 2, 2, 4, WOX_IC_PIXEL_RGB8, 3, 12, WOX_IC_E_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sized from the table and not from the frame, which is why the convert helper is not used
        // here: it would always supply a large enough target.
        Bytes out(c.dstSize, 0xEE);
        WOX_IC_PixelConvertParam p{};
        p.width = uint16_t(c.w);
        p.height = uint16_t(c.h);
        p.srcPixelType = c.srcType;
        p.srcData = four.data();
        p.srcLength = uint32_t(c.srcLen);
        p.dstPixelType = c.dstType;
        p.dstData = out.data();
        p.dstBufferSize = uint32_t(out.size());
        p.bayerMethod = c.method;
        EXPECT_EQ(WOX_IC_ConvertPixelType(handle, &p), c.status);
        EXPECT_EQ(p.dstLength, 0u);
        EXPECT_EQ(out, Bytes(c.dstSize, 0xEE));
    }
    WOX_IC_PixelConvertParam p{};
    // The parameters are all zero and would be refused too, so this result also fixes the order:
    // the handle is checked first.
    EXPECT_EQ(WOX_IC_ConvertPixelType(nullptr, &p), WOX_IC_E_HANDLE);
    EXPECT_EQ(WOX_IC_ConvertPixelType(handle, nullptr), WOX_IC_E_PARAM);
    int dummy = 0;
    // A valid address that WOX_IC_CreateHandle never returned must get the same status as a null
    // handle.
    EXPECT_EQ(WOX_IC_ConvertPixelType(&dummy, &p), WOX_IC_E_HANDLE);
}

TEST_P(Conversion, PixelSizesOfEveryFormat)
{
    EXPECT_EQ(WOX_IC_GetPixelSize(WOX_IC_PIXEL_MONO8, 5, 3), 15u);
    EXPECT_EQ(WOX_IC_GetPixelSize(WOX_IC_PIXEL_MONO12, 5, 3), 30u);
    // Pairs are counted over the whole frame and not per row: 15 pixels are 7 pairs of 3 bytes
    // plus one byte for the last pixel, 22 in all.
    EXPECT_EQ(WOX_IC_GetPixelSize(WOX_IC_PIXEL_BAYER_GR10_PACKED, 5, 3), 22u);
    EXPECT_EQ(WOX_IC_GetPixelSize(WOX_IC_PIXEL_YUV422_YUYV, 5, 3), 30u);
    EXPECT_EQ(WOX_IC_GetPixelSize(WOX_IC_PIXEL_BGR8, 5, 3), 45u);
    EXPECT_EQ(WOX_IC_GetPixelSize(WOX_IC_PIXEL_DISPLAY32, 5, 3), 60u);
    // A format the codec does not know has size 0 rather than an error code.
    EXPECT_EQ(WOX_IC_GetPixelSize(31, 5, 3), 0u);
}

// DORV_IMGCODEC_ISA=generic, as the program finds it when it chooses, keeps the baseline loops;
// anything else leaves the processor's best.
TEST(KernelBuild, EnvironmentChoosesTheBaselineLoops)
{
    const char* before = std::getenv("DORV_IMGCODEC_ISA");
    // Copied at once, because the setenv calls below may invalidate the pointer from getenv. From
    // then on, before only tells whether the variable was set, which an empty string in kept could
    // not.
    const std::string kept = before ? before : "";
    setenv("DORV_IMGCODEC_ISA", "generic", 1);
    imgcodec::chooseKernelBuildFromEnvironment();
    EXPECT_EQ(imgcodec::kernelBuild(), imgcodec::KernelBuild::Generic);
    setenv("DORV_IMGCODEC_ISA", "avx2", 1);
    imgcodec::chooseKernelBuildFromEnvironment();
    const imgcodec::KernelBuild best = imgcodec::kernelBuild();
    // Unset must lead to the same choice as a value other than generic.
    unsetenv("DORV_IMGCODEC_ISA");
    imgcodec::chooseKernelBuildFromEnvironment();
    EXPECT_EQ(imgcodec::kernelBuild(), best);
#if defined(__x86_64__)
    EXPECT_EQ(best == imgcodec::KernelBuild::Best, bool(__builtin_cpu_supports("avx2")));
#endif
    // If the variable was not set at the start, the unsetenv above has already restored that
    // state. The choice is then made once more, so later tests run on the build the environment
    // asks for.
    if (before)
        setenv("DORV_IMGCODEC_ISA", kept.c_str(), 1);
    imgcodec::chooseKernelBuildFromEnvironment();
}

// Runs each TEST_P above twice. SetUp compares the text with "generic", and any other value means
// the best build.
INSTANTIATE_TEST_SUITE_P(Isa, Conversion, ::testing::Values("best", "generic"));

}  // namespace
