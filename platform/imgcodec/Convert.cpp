/*
 * Checks frames and routes pixel conversion to one of two builds of the same kernels: avx2 where
 * it is compiled in and useAvx2() agrees, generic otherwise. Whole-frame calls pass straight
 * through. The display-row calls first validate the frame and the requested run, serve Mono
 * themselves and use a kernel only for Bayer. The YUV path brings deeper mosaics down to 8 bits in
 * a scratch buffer before demosaicing. Failures come back as status codes, with a kernel's plain
 * false translated here.
 */
#include "Convert.h"

#include "ImgCodec.h"
#include "KernelBuild.h"
#include "Kernels.h"
#include "PixelFormat.h"
#include "Scratch.h"

#include <cstdlib>
#include <cstring>

namespace imgcodec {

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
    // Only a buffer that is too short is refused; extra bytes after the last row are accepted and
    // ignored.
    if (src.length < frameBytes(src.pixelType, src.width, src.height))
        return WOX_IC_E_PARAM;
    return WOX_IC_OK;
}

int convertFrame(const Frame& src, uint32_t dstType, uint8_t* dst, uint64_t dstSize, uint32_t bayerMethod,
                 uint64_t* written)
{
#if defined(IMGCODEC_HAVE_AVX2)
    if (useAvx2())
        return avx2::convertFrame(src, dstType, dst, dstSize, bayerMethod, written);
#endif
    return generic::convertFrame(src, dstType, dst, dstSize, bayerMethod, written);
}

void reduceTo8(const Frame& src, uint8_t* dst)
{
#if defined(IMGCODEC_HAVE_AVX2)
    if (useAvx2())
        return avx2::reduceTo8(src, dst);
#endif
    generic::reduceTo8(src, dst);
}

int bayerToYuv420(const Frame& src, uint32_t bayerMethod, uint8_t* const planes[3], const int strides[3],
                  bool fullRange)
{
    const FormatInfo f = formatInfo(src.pixelType);
    if (f.family != Family::Bayer)
        return WOX_IC_E_NOT_SUPPORTED;
    const uint8_t* mosaic = src.data;
    // The demosaic kernels read one byte per site, so deeper samples go through the Mosaic8
    // scratch slot first. An 8-bit mosaic is read in place, without a copy.
    if (f.storage != Storage::Bytes8) {
        uint8_t* tmp = scratch(ScratchSlot::Mosaic8, size_t(src.width) * src.height);
        if (!tmp)
            return WOX_IC_E_NO_MEMORY;
        reduceTo8(src, tmp);
        mosaic = tmp;
    }
    const int w = int(src.width), h = int(src.height);
    bool done = false;
#if defined(IMGCODEC_HAVE_AVX2)
    if (useAvx2())
        done = avx2::demosaicToYuv420(mosaic, w, h, f.order, bayerMethod, planes, strides, fullRange);
    else
#endif
        done = generic::demosaicToYuv420(mosaic, w, h, f.order, bayerMethod, planes, strides, fullRange);
    return done ? WOX_IC_OK : WOX_IC_E_NO_MEMORY;
}

namespace {

// The checks both display conversions make of a run of `n` pixels from (x0, y): a valid frame,
// the run inside it, somewhere to put it, and a format of one byte a pixel.
int checkDisplayRun(const Frame& src, uint32_t y, uint32_t x0, uint32_t n, bool haveOut, FormatInfo& f)
{
    if (const int st = checkFrame(src))
        return st;
    // The order matters: x0 < width is settled before width - x0 is computed, so the subtraction
    // cannot wrap, whereas x0 + n could. With width 640 and x0 600, n may be at most 40.
    if (!haveOut || n == 0 || y >= src.height || x0 >= src.width || n > src.width - x0)
        return WOX_IC_E_PARAM;
    f = formatInfo(src.pixelType);
    // Byte storage is required because the callers index a row as y * width + x0 bytes.
    return f.storage == Storage::Bytes8 ? WOX_IC_OK : WOX_IC_E_NOT_SUPPORTED;
}

}  // namespace

int convertDisplayRow(const Frame& src, uint32_t bayerMethod, uint32_t y, uint32_t x0, uint32_t n, uint8_t* out)
{
    FormatInfo f;
    if (const int st = checkDisplayRun(src, y, x0, n, out != nullptr, f))
        return st;
    if (f.family == Family::Mono) {
        const uint8_t* in = src.data + size_t(y) * src.width + x0;
        for (uint32_t x = 0; x < n; ++x) {
            // The multiplication repeats the grey byte in the three low bytes and the OR sets the
            // top one: 0x80 becomes 0xFF808080. memcpy stores it because `out` need not be aligned
            // to 4 bytes.
            const uint32_t v = 0xFF000000u | uint32_t(in[x]) * 0x010101u;
            std::memcpy(out + 4 * size_t(x), &v, 4);
        }
        return WOX_IC_OK;
    }
    // Tested after the Mono branch, so a grey frame is converted whatever bayerMethod holds.
    if (f.family != Family::Bayer || bayerMethod > WOX_IC_BAYER_BILINEAR)
        return WOX_IC_E_NOT_SUPPORTED;
    const int w = int(src.width), h = int(src.height);
    bool done = false;
#if defined(IMGCODEC_HAVE_AVX2)
    if (useAvx2())
        done = avx2::demosaicDisplayRow(src.data, w, h, f.order, bayerMethod, int(y), int(x0), int(n), out);
    else
#endif
        done = generic::demosaicDisplayRow(src.data, w, h, f.order, bayerMethod, int(y), int(x0), int(n), out);
    return done ? WOX_IC_OK : WOX_IC_E_NO_MEMORY;
}

int convertDisplayPlanes(const Frame& src, uint32_t bayerMethod, uint32_t y, uint32_t x0, uint32_t n,
                         uint8_t* const rgb[3])
{
    FormatInfo f;
    if (const int st = checkDisplayRun(src, y, x0, n, rgb && rgb[0] && rgb[1] && rgb[2], f))
        return st;
    if (f.family == Family::Mono) {
        const uint8_t* in = src.data + size_t(y) * src.width + x0;
        // Grey has equal red, green and blue, so the same run fills each plane.
        for (int c = 0; c < 3; ++c)
            std::memcpy(rgb[c], in, n);
        return WOX_IC_OK;
    }
    if (f.family != Family::Bayer || bayerMethod > WOX_IC_BAYER_BILINEAR)
        return WOX_IC_E_NOT_SUPPORTED;
    const int w = int(src.width), h = int(src.height);
    bool done = false;
#if defined(IMGCODEC_HAVE_AVX2)
    if (useAvx2())
        done = avx2::demosaicPlanarRow(src.data, w, h, f.order, bayerMethod, int(y), int(x0), int(n), rgb);
    else
#endif
        done = generic::demosaicPlanarRow(src.data, w, h, f.order, bayerMethod, int(y), int(x0), int(n), rgb);
    return done ? WOX_IC_OK : WOX_IC_E_NOT_SUPPORTED;
}

}  // namespace imgcodec
