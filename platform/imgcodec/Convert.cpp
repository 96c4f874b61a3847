#include "Convert.h"

#include "Bayer.h"
#include "ImgCodec.h"
#include "PixelFormat.h"
#include "Scratch.h"

#include <algorithm>
#include <cstring>

// The point-wise conversions treat a frame as one run of width × height pixels: packed
// and YUV formats pair pixels along that run, so odd widths need no special rows.

namespace imgcodec {

namespace {

inline uint8_t clamp255(int v)
{
    return uint8_t(std::min(std::max(v, 0), 255));
}

// BT.601 luma, weights summing to 256.
inline uint8_t luma(int r, int g, int b)
{
    return uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
}

void wordsTo8(const uint8_t* __restrict src, size_t n, int shift, uint8_t* __restrict dst)
{
    for (size_t i = 0; i < n; ++i) {
        const int v = src[2 * i] | (src[2 * i + 1] << 8);
        dst[i] = uint8_t(std::min(v >> shift, 255));  // bits above the depth would wrap
    }
}

void packedTo8(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    const size_t pairs = n / 2;
    for (size_t i = 0; i < pairs; ++i) {
        dst[2 * i] = src[3 * i];
        dst[2 * i + 1] = src[3 * i + 2];
    }
    if (n & 1)
        dst[n - 1] = src[3 * pairs];
}

void monoToRgb(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    for (size_t i = 0; i < n; ++i) {
        const uint8_t v = src[i];
        dst[3 * i] = v;
        dst[3 * i + 1] = v;
        dst[3 * i + 2] = v;
    }
}

void monoToDisplay(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    for (size_t i = 0; i < n; ++i) {
        const uint8_t v = src[i];
        dst[4 * i] = v;
        dst[4 * i + 1] = v;
        dst[4 * i + 2] = v;
        dst[4 * i + 3] = 255;
    }
}

template <int R, int B>
void rgbToMono(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = luma(src[3 * i + R], src[3 * i + 1], src[3 * i + B]);
}

template <int R, int B>
void rgbToDisplay(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    for (size_t i = 0; i < n; ++i) {
        dst[4 * i] = src[3 * i + B];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + R];
        dst[4 * i + 3] = 255;
    }
}

void bgrToRgb(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    for (size_t i = 0; i < n; ++i) {
        dst[3 * i] = src[3 * i + 2];
        dst[3 * i + 1] = src[3 * i + 1];
        dst[3 * i + 2] = src[3 * i];
    }
}

// Full-range BT.601 coefficients in units of 1/16384.
constexpr int kRv = 22970, kGu = 5638, kGv = 11700, kBu = 29032;

template <int R, int G, int B, int Bpp>
inline void yuvPixel(uint8_t* p, int y, int u, int v)
{
    p[R] = clamp255(y + ((kRv * v + 8192) >> 14));
    p[G] = clamp255(y + ((-kGu * u - kGv * v + 8192) >> 14));
    p[B] = clamp255(y + ((kBu * u + 8192) >> 14));
    if (Bpp == 4)
        p[3] = 255;
}

// Y0, Y1, U, V offsets inside a 4-byte group.
template <int Y0, int Y1, int U, int V, int R, int G, int B, int Bpp>
void yuvToColour(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    const size_t pairs = n / 2;
    for (size_t i = 0; i < pairs; ++i) {
        const uint8_t* s = src + 4 * i;
        const int u = s[U] - 128;
        const int v = s[V] - 128;
        yuvPixel<R, G, B, Bpp>(dst + 2 * i * Bpp, s[Y0], u, v);
        yuvPixel<R, G, B, Bpp>(dst + (2 * i + 1) * Bpp, s[Y1], u, v);
    }
    if (n & 1) {
        // A lone last pixel has its Y and U but no V.
        const uint8_t* s = src + 4 * pairs;
        yuvPixel<R, G, B, Bpp>(dst + (n - 1) * Bpp, s[Y0], s[U] - 128, 0);
    }
}

template <int Y0>
void yuvToMono(const uint8_t* __restrict src, size_t n, uint8_t* __restrict dst)
{
    for (size_t i = 0; i < n; ++i)
        dst[i] = src[2 * i + Y0];
}

int convertYuv(const Frame& src, bool yuyv, uint32_t dstType, uint8_t* dst, size_t n)
{
    switch (dstType) {
    case WOX_IC_PIXEL_MONO8:
        if (yuyv)
            yuvToMono<0>(src.data, n, dst);
        else
            yuvToMono<1>(src.data, n, dst);
        return WOX_IC_OK;
    case WOX_IC_PIXEL_RGB8:
        if (yuyv)
            yuvToColour<0, 2, 1, 3, 0, 1, 2, 3>(src.data, n, dst);
        else
            yuvToColour<1, 3, 0, 2, 0, 1, 2, 3>(src.data, n, dst);
        return WOX_IC_OK;
    default:
        if (yuyv)
            yuvToColour<0, 2, 1, 3, 2, 1, 0, 4>(src.data, n, dst);
        else
            yuvToColour<1, 3, 0, 2, 2, 1, 0, 4>(src.data, n, dst);
        return WOX_IC_OK;
    }
}

int convertRgb(const Frame& src, bool bgr, uint32_t dstType, uint8_t* dst, size_t n)
{
    switch (dstType) {
    case WOX_IC_PIXEL_MONO8:
        if (bgr)
            rgbToMono<2, 0>(src.data, n, dst);
        else
            rgbToMono<0, 2>(src.data, n, dst);
        return WOX_IC_OK;
    case WOX_IC_PIXEL_RGB8:
        if (bgr)
            bgrToRgb(src.data, n, dst);
        else
            std::memcpy(dst, src.data, n * 3);
        return WOX_IC_OK;
    default:
        if (bgr)
            rgbToDisplay<2, 0>(src.data, n, dst);
        else
            rgbToDisplay<0, 2>(src.data, n, dst);
        return WOX_IC_OK;
    }
}

void monoToTarget(const uint8_t* mono, uint32_t dstType, uint8_t* dst, size_t n)
{
    switch (dstType) {
    case WOX_IC_PIXEL_MONO8:
        if (mono != dst)
            std::memcpy(dst, mono, n);
        return;
    case WOX_IC_PIXEL_RGB8: monoToRgb(mono, n, dst); return;
    default: monoToDisplay(mono, n, dst); return;
    }
}

}  // namespace

void reduceTo8(const Frame& src, uint8_t* dst)
{
    const FormatInfo f = formatInfo(src.pixelType);
    const size_t n = size_t(src.width) * src.height;
    switch (f.storage) {
    case Storage::Bytes8: std::memcpy(dst, src.data, n); return;
    case Storage::Words16: wordsTo8(src.data, n, f.bits - 8, dst); return;
    case Storage::Packed12: packedTo8(src.data, n, dst); return;
    }
}

int checkFrame(const Frame& src)
{
    const FormatInfo f = formatInfo(src.pixelType);
    if (f.family == Family::Unknown || f.family == Family::Display)
        return WOX_IC_E_NOT_SUPPORTED;
    if (!src.data || src.width == 0 || src.height == 0)
        return WOX_IC_E_PARAM;
    // A mosaic needs a second row and column to hold all three colours.
    if (f.family == Family::Bayer && (src.width < 2 || src.height < 2))
        return WOX_IC_E_PARAM;
    if (src.length < frameBytes(src.pixelType, src.width, src.height))
        return WOX_IC_E_PARAM;
    return WOX_IC_OK;
}

int convertFrame(const Frame& src, uint32_t dstType, uint8_t* dst, uint64_t dstSize, uint32_t bayerMethod,
                 uint64_t* written)
{
    if (written)
        *written = 0;
    if (const int st = checkFrame(src))
        return st;
    if (dstType != WOX_IC_PIXEL_MONO8 && dstType != WOX_IC_PIXEL_RGB8 && dstType != WOX_IC_PIXEL_DISPLAY32)
        return WOX_IC_E_NOT_SUPPORTED;
    if (bayerMethod > WOX_IC_BAYER_EDGE)
        return WOX_IC_E_PARAM;
    if (!dst)
        return WOX_IC_E_PARAM;
    const uint64_t need = frameBytes(dstType, src.width, src.height);
    if (dstSize < need)
        return WOX_IC_E_BUFFER_SMALL;

    const FormatInfo f = formatInfo(src.pixelType);
    const size_t n = size_t(src.width) * src.height;
    int st = WOX_IC_OK;
    switch (f.family) {
    case Family::Mono: {
        const uint8_t* mono = src.data;
        if (f.storage != Storage::Bytes8) {
            // Mono8 targets take the reduced samples directly.
            uint8_t* tmp = dstType == WOX_IC_PIXEL_MONO8 ? dst : scratch(ScratchSlot::Mosaic8, n);
            if (!tmp)
                return WOX_IC_E_NO_MEMORY;
            reduceTo8(src, tmp);
            mono = tmp;
        }
        monoToTarget(mono, dstType, dst, n);
        break;
    }
    case Family::Bayer: {
        const uint8_t* mosaic = src.data;
        if (f.storage != Storage::Bytes8) {
            uint8_t* tmp = scratch(ScratchSlot::Mosaic8, n);
            if (!tmp)
                return WOX_IC_E_NO_MEMORY;
            reduceTo8(src, tmp);
            mosaic = tmp;
        }
        const int w = int(src.width), h = int(src.height);
        if (dstType == WOX_IC_PIXEL_MONO8) {
            uint8_t* rgb = scratch(ScratchSlot::Rgb, n * 3);
            if (!rgb || !demosaic(mosaic, w, h, f.order, bayerMethod, rgb, OutLayout::Rgb))
                return WOX_IC_E_NO_MEMORY;
            rgbToMono<0, 2>(rgb, n, dst);
        } else if (!demosaic(mosaic, w, h, f.order, bayerMethod, dst,
                             dstType == WOX_IC_PIXEL_RGB8 ? OutLayout::Rgb : OutLayout::Display)) {
            return WOX_IC_E_NO_MEMORY;
        }
        break;
    }
    case Family::Yuv: st = convertYuv(src, f.yuyv, dstType, dst, n); break;
    case Family::Rgb: st = convertRgb(src, f.bgr, dstType, dst, n); break;
    default: return WOX_IC_E_NOT_SUPPORTED;
    }
    if (st == WOX_IC_OK && written)
        *written = need;
    return st;
}

}  // namespace imgcodec
