/*
 * Measures and applies per-channel gains on 8-bit colour images. Both entry points first turn the
 * pixel type into a Layout, a step that also checks the pointer, the dimensions and the length,
 * and then walk the same colour bytes through forEachSample. greyWorldGains reads the pixels and
 * leaves its result in the parameter block, where applyGains finds it when called next with the
 * same block.
 */
#include "WhiteBalance.h"

#include "PixelFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imgcodec {

namespace {

constexpr float kMinGain = 1.0f / 16;
constexpr float kMaxGain = 16.0f;

enum Channel { Red = 0, Green = 1, Blue = 2, None = 3 };

// How an image's bytes map to channels: a repeating group of bytes per pixel, or a Bayer cell.
struct Layout {
    int bpp = 0;          // 3 or 4 for packed colour; 1 for a mosaic
    // None marks a byte the walk skips, such as the fourth of a display pixel.
    Channel byteChannel[4] = {None, None, None, None};
    bool bayer = false;
    BayerOrder order{0, 0};
};

int layoutOf(const WOX_IC_WhiteBalanceParam& p, Layout& out)
{
    if (!p.data || p.width == 0 || p.height == 0)
        return WOX_IC_E_PARAM;
    const FormatInfo f = formatInfo(p.pixelType);
    if (p.pixelType == WOX_IC_PIXEL_RGB8) {
        out.bpp = 3;
        out.byteChannel[0] = Red;
        out.byteChannel[1] = Green;
        out.byteChannel[2] = Blue;
    } else if (p.pixelType == WOX_IC_PIXEL_DISPLAY32) {
        out.bpp = 4;
        out.byteChannel[0] = Blue;
        out.byteChannel[1] = Green;
        out.byteChannel[2] = Red;
    } else if (f.family == Family::Bayer && f.storage == Storage::Bytes8) {
        out.bpp = 1;
        out.bayer = true;
        out.order = f.order;
    } else {
        return WOX_IC_E_NOT_SUPPORTED;
    }
    // Rows are taken as packed without padding: 640 x 480 in RGB8 needs 921600 bytes.
    if (p.length < uint64_t(p.width) * p.height * out.bpp)
        return WOX_IC_E_PARAM;
    return WOX_IC_OK;
}

// Red and blue sit diagonally opposite in the 2 x 2 cell. With redX and redY both 0, (0,0) is red,
// (1,1) blue, and (1,0) and (0,1) are green.
Channel bayerChannel(const Layout& l, uint32_t x, uint32_t y)
{
    const bool redRow = int(y & 1) == l.order.redY;
    const int colourParity = redRow ? l.order.redX : 1 - l.order.redX;
    if (int(x & 1) != colourParity)
        return Green;
    return redRow ? Red : Blue;
}

// Calls fn(byte pointer, channel) for every colour byte of the image.
template <class Fn>
void forEachSample(const WOX_IC_WhiteBalanceParam& p, const Layout& l, Fn fn)
{
    if (l.bayer) {
        for (uint32_t y = 0; y < p.height; ++y) {
            uint8_t* row = p.data + size_t(y) * p.width;
            // A mosaic row alternates between two channels, so both are settled once per row.
            const Channel even = bayerChannel(l, 0, y);
            const Channel odd = bayerChannel(l, 1, y);
            for (uint32_t x = 0; x < p.width; ++x)
                fn(row[x], (x & 1) ? odd : even);
        }
        return;
    }
    const size_t n = size_t(p.width) * p.height;
    for (size_t i = 0; i < n; ++i) {
        uint8_t* px = p.data + i * l.bpp;
        for (int k = 0; k < l.bpp; ++k) {
            if (l.byteChannel[k] != None)
                fn(px[k], l.byteChannel[k]);
        }
    }
}

}  // namespace

int greyWorldGains(WOX_IC_WhiteBalanceParam& p)
{
    Layout l;
    if (const int st = layoutOf(p, l))
        return st;
    uint64_t sum[3] = {0, 0, 0};
    uint64_t count[3] = {0, 0, 0};
    forEachSample(p, l, [&](uint8_t& v, Channel c) {
        sum[c] += v;
        ++count[c];
    });
    double mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = count[c] ? double(sum[c]) / double(count[c]) : 0.0;
    auto gain = [&](int c) {
        if (mean[c] <= 0.0 || mean[Green] <= 0.0)
            return 1.0f;  // nothing to balance against
        // A red mean of 50 against a green mean of 100 gives a red gain of 2.
        return std::clamp(float(mean[Green] / mean[c]), kMinGain, kMaxGain);
    };
    p.gains.red = gain(Red);
    p.gains.green = 1.0f;
    p.gains.blue = gain(Blue);
    return WOX_IC_OK;
}

int applyGains(WOX_IC_WhiteBalanceParam& p)
{
    Layout l;
    if (const int st = layoutOf(p, l))
        return st;
    const float gains[3] = {p.gains.red, p.gains.green, p.gains.blue};
    uint8_t lut[3][256];
    for (int c = 0; c < 3; ++c) {
        // All gains are checked before the first pixel changes, so a rejected call leaves the
        // image as it was.
        if (!std::isfinite(gains[c]) || gains[c] < 0.0f)
            return WOX_IC_E_PARAM;
        // Rounds to nearest and caps: with a gain of 1.5, 101 becomes 152 and 200 becomes 255.
        for (int v = 0; v < 256; ++v)
            lut[c][v] = uint8_t(std::min(255.0f, std::floor(float(v) * gains[c] + 0.5f)));
    }
    forEachSample(p, l, [&](uint8_t& v, Channel c) { v = lut[c][v]; });
    return WOX_IC_OK;
}

}  // namespace imgcodec
