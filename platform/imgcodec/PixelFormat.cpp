/*
 * Maps a codec pixel value to its family, storage, depth and channel order, and derives frame
 * sizes from that. The size calculation goes through the same lookup and reads only family and
 * storage, so a type added to the switch gets its size without further code. An unlisted value
 * yields the Unknown family and size 0. Nothing is kept between calls, so threads may call in at
 * the same time.
 */
#include "PixelFormat.h"

#include "ImgCodec.h"

namespace imgcodec {

namespace {

FormatInfo bayer(int redX, int redY, Storage storage, int bits)
{
    FormatInfo f;
    f.family = Family::Bayer;
    f.storage = storage;
    f.bits = bits;
    f.order = {redX, redY};
    return f;
}

// `order` keeps its default {0, 0}, which is also the RG order, so callers must test the family
// before reading it.
FormatInfo mono(Storage storage, int bits)
{
    FormatInfo f;
    f.family = Family::Mono;
    f.storage = storage;
    f.bits = bits;
    return f;
}

// Red positions of the four orders.
constexpr int kGR[2] = {1, 0};
constexpr int kRG[2] = {0, 0};
// Column 0, row 1: the top row starts G B and the second R G.
constexpr int kGB[2] = {0, 1};
constexpr int kBG[2] = {1, 1};

}  // namespace

FormatInfo formatInfo(uint32_t pixelType)
{
    const Storage w16 = Storage::Words16;
    const Storage p12 = Storage::Packed12;
    switch (pixelType) {
    case WOX_IC_PIXEL_MONO8: return mono(Storage::Bytes8, 8);
    case WOX_IC_PIXEL_MONO10: return mono(w16, 10);
    case WOX_IC_PIXEL_MONO12: return mono(w16, 12);
    // Packed 10-bit and 12-bit samples fill the same three bytes per pair; only `bits` differs.
    case WOX_IC_PIXEL_MONO10_PACKED: return mono(p12, 10);
    case WOX_IC_PIXEL_MONO12_PACKED: return mono(p12, 12);
    case WOX_IC_PIXEL_BAYER_GR8: return bayer(kGR[0], kGR[1], Storage::Bytes8, 8);
    case WOX_IC_PIXEL_BAYER_RG8: return bayer(kRG[0], kRG[1], Storage::Bytes8, 8);
    case WOX_IC_PIXEL_BAYER_GB8: return bayer(kGB[0], kGB[1], Storage::Bytes8, 8);
    case WOX_IC_PIXEL_BAYER_BG8: return bayer(kBG[0], kBG[1], Storage::Bytes8, 8);
    case WOX_IC_PIXEL_BAYER_GB10: return bayer(kGB[0], kGB[1], w16, 10);
    case WOX_IC_PIXEL_BAYER_GB10_PACKED: return bayer(kGB[0], kGB[1], p12, 10);
    case WOX_IC_PIXEL_BAYER_BG10: return bayer(kBG[0], kBG[1], w16, 10);
    case WOX_IC_PIXEL_BAYER_BG10_PACKED: return bayer(kBG[0], kBG[1], p12, 10);
    case WOX_IC_PIXEL_BAYER_RG10: return bayer(kRG[0], kRG[1], w16, 10);
    case WOX_IC_PIXEL_BAYER_RG10_PACKED: return bayer(kRG[0], kRG[1], p12, 10);
    case WOX_IC_PIXEL_BAYER_GR10: return bayer(kGR[0], kGR[1], w16, 10);
    case WOX_IC_PIXEL_BAYER_GR10_PACKED: return bayer(kGR[0], kGR[1], p12, 10);
    case WOX_IC_PIXEL_BAYER_GB12: return bayer(kGB[0], kGB[1], w16, 12);
    case WOX_IC_PIXEL_BAYER_GB12_PACKED: return bayer(kGB[0], kGB[1], p12, 12);
    case WOX_IC_PIXEL_BAYER_BG12: return bayer(kBG[0], kBG[1], w16, 12);
    case WOX_IC_PIXEL_BAYER_BG12_PACKED: return bayer(kBG[0], kBG[1], p12, 12);
    case WOX_IC_PIXEL_BAYER_RG12: return bayer(kRG[0], kRG[1], w16, 12);
    case WOX_IC_PIXEL_BAYER_RG12_PACKED: return bayer(kRG[0], kRG[1], p12, 12);
    case WOX_IC_PIXEL_BAYER_GR12: return bayer(kGR[0], kGR[1], w16, 12);
    case WOX_IC_PIXEL_BAYER_GR12_PACKED: return bayer(kGR[0], kGR[1], p12, 12);
    case WOX_IC_PIXEL_YUV422_UYVY:
    case WOX_IC_PIXEL_YUV422_YUYV: {
        FormatInfo f;
        f.family = Family::Yuv;
        f.yuyv = pixelType == WOX_IC_PIXEL_YUV422_YUYV;
        return f;
    }
    case WOX_IC_PIXEL_RGB8:
    case WOX_IC_PIXEL_BGR8: {
        FormatInfo f;
        f.family = Family::Rgb;
        f.bgr = pixelType == WOX_IC_PIXEL_BGR8;
        return f;
    }
    // `bgr` stays false although blue comes first here: that flag describes three-byte formats
    // only.
    case WOX_IC_PIXEL_DISPLAY32: {
        FormatInfo f;
        f.family = Family::Display;
        return f;
    }
    default: return FormatInfo{};
    }
}

uint64_t frameBytes(uint32_t pixelType, uint32_t width, uint32_t height)
{
    // Widened before multiplying: 65535 x 65535 at four bytes per pixel is 17179344900, beyond 32
    // bits.
    const uint64_t n = uint64_t(width) * height;
    const FormatInfo f = formatInfo(pixelType);
    switch (f.family) {
    case Family::Unknown: return 0;
    case Family::Mono:
    case Family::Bayer:
        switch (f.storage) {
        case Storage::Bytes8: return n;
        case Storage::Words16: return n * 2;
        // Pairs run on across row ends: 3x3 is 9 pixels, 27 / 2 = 13 bytes, four pairs (12) plus
        // one.
        case Storage::Packed12: return n * 3 / 2;  // a lone last pixel needs only its MSB byte
        }
        return 0;
    case Family::Yuv: return n * 2;
    case Family::Rgb: return n * 3;
    case Family::Display: return n * 4;
    }
    return 0;
}

}  // namespace imgcodec
