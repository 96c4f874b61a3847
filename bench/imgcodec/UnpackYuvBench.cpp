// Packed Mono10/12 unpacking and YUV 4:2:2 to RGB, 1920x1080, beside a memcpy of the
// same output.
#include "BenchUtil.h"
#include "ImgCodec.h"

#include <cstdlib>
#include <cstring>

// Times seven pixel-format conversions of a 1920x1080 frame and sets each against a plain copy of
// its output. One converter handle and one output buffer serve every row of the table. Each row's
// source plane is built outside the timed call, and the copy then reads what the conversion left
// in the buffer.
int main()
{
    using namespace bench;
    WOX_IC_HANDLE h = WOX_IC_CreateHandle();
    // Four bytes a pixel, 1920 * 1080 * 4 = 8,294,400, so that one allocation serves the narrow
    // and the 32-bit outputs alike.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
    std::vector<uint8_t> copy(out.size());

    struct Path {
        const char* name;
        uint32_t src;
        uint32_t dst;
    };
    const Path paths[] = {
        {"Mono10Packed -> Mono8", WOX_IC_PIXEL_MONO10_PACKED, WOX_IC_PIXEL_MONO8},
        {"Mono12Packed -> Mono8", WOX_IC_PIXEL_MONO12_PACKED, WOX_IC_PIXEL_MONO8},
        {"Mono12Packed -> display format 32", WOX_IC_PIXEL_MONO12_PACKED, WOX_IC_PIXEL_DISPLAY32},
        {"Mono12 -> Mono8", WOX_IC_PIXEL_MONO12, WOX_IC_PIXEL_MONO8},
        {"YUV422 UYVY -> RGB8", WOX_IC_PIXEL_YUV422_UYVY, WOX_IC_PIXEL_RGB8},
        {"YUV422 YUYV -> RGB8", WOX_IC_PIXEL_YUV422_YUYV, WOX_IC_PIXEL_RGB8},
        {"YUV422 UYVY -> display format 32", WOX_IC_PIXEL_YUV422_UYVY, WOX_IC_PIXEL_DISPLAY32},
    };
    std::printf("Unpacking and YUV conversion, %dx%d, one thread\n", kWidth, kHeight);
    for (const Path& p : paths) {
        const uint32_t srcBytes = WOX_IC_GetPixelSize(p.src, kWidth, kHeight);
        const uint32_t dstBytes = WOX_IC_GetPixelSize(p.dst, kWidth, kHeight);
        const std::vector<uint8_t> src = testPlane(int(srcBytes), 1, 1);
        const double t = secondsPerCall([&] {
            WOX_IC_PixelConvertParam c{};
            c.width = kWidth;
            c.height = kHeight;
            c.srcPixelType = p.src;
            c.srcData = src.data();
            c.srcLength = srcBytes;
            c.dstPixelType = p.dst;
            c.dstData = out.data();
            c.dstBufferSize = uint32_t(out.size());
            c.bayerMethod = WOX_IC_BAYER_BILINEAR;
            // A failed call ends the program, so its time cannot enter the figures.
            if (WOX_IC_ConvertPixelType(h, &c) != WOX_IC_OK)
                std::abort();
        });
        // Copies dstBytes, not the whole buffer, so a narrow output is measured against a smaller
        // copy.
        const double tCopy = secondsPerCall([&] { std::memcpy(copy.data(), out.data(), dstBytes); });
        line(p.name, t);
        char ref[64];
        std::snprintf(ref, sizeof ref, "  memcpy of the output (%u bytes)", dstBytes);
        line(ref, tCopy);
        // A conversion of 2 ms beside a copy of 0.5 ms prints 4.00x.
        std::printf("  %-44s %.2fx memcpy time\n", "", t / tCopy);
    }
    WOX_IC_DestroyHandle(h);
    return 0;
}
