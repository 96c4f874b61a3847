// Bayer 8-bit to RGB8, bilinear, 1920x1080, single thread: the codec beside its own Bayer
// to display format conversion (the live view's; the goal is RGB8 within 1.1 times its
// time), libswscale's Bayer conversion of the same frame and a memcpy of the output size.
#include "BenchUtil.h"
#include "ImgCodec.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

int main()
{
    using namespace bench;
    const std::vector<uint8_t> mosaic = testPlane(kWidth, kHeight, 1);
    std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 4);
    std::vector<uint8_t> copy(rgb.size());
    WOX_IC_HANDLE h = WOX_IC_CreateHandle();

    auto ours = [&](uint32_t dstType, uint32_t method) {
        WOX_IC_PixelConvertParam p{};
        p.width = kWidth;
        p.height = kHeight;
        p.srcPixelType = WOX_IC_PIXEL_BAYER_RG8;
        p.srcData = mosaic.data();
        p.srcLength = uint32_t(mosaic.size());
        p.dstPixelType = dstType;
        p.dstData = rgb.data();
        p.dstBufferSize = uint32_t(rgb.size());
        p.bayerMethod = method;
        if (WOX_IC_ConvertPixelType(h, &p) != WOX_IC_OK)
            std::abort();
    };

    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BAYER_RGGB8, kWidth, kHeight, AV_PIX_FMT_RGB24,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws)
        return 1;
    auto swscale = [&] {
        const uint8_t* src[1] = {mosaic.data()};
        const int srcStride[1] = {kWidth};
        uint8_t* dst[1] = {rgb.data()};
        const int dstStride[1] = {kWidth * 3};
        sws_scale(sws, src, srcStride, 0, kHeight, dst, dstStride);
    };
    const size_t rgbBytes = size_t(kWidth) * kHeight * 3;
    auto memcpyRgb = [&] { std::memcpy(copy.data(), rgb.data(), rgbBytes); };

    std::printf("Bayer RG8 -> RGB8, %dx%d, one thread\n", kWidth, kHeight);
    // RGB8 and the display format take turns, so that a change of the machine's load
    // hits both; the ratio is the median of the per-round ratios.
    std::vector<double> rgbTimes, displayTimes, ratios;
    for (int round = 0; round < 9; ++round) {
        rgbTimes.push_back(secondsPerCall([&] { ours(WOX_IC_PIXEL_RGB8, WOX_IC_BAYER_BILINEAR); }, 5, 4));
        displayTimes.push_back(secondsPerCall([&] { ours(WOX_IC_PIXEL_DISPLAY32, WOX_IC_BAYER_BILINEAR); }, 5, 4));
        ratios.push_back(rgbTimes.back() / displayTimes.back());
    }
    const double tOurs = median(rgbTimes);
    const double tDisplay = median(displayTimes);
    const double tSws = secondsPerCall(swscale);
    const double tCopy = secondsPerCall(memcpyRgb);
    line("ImgCodec bilinear -> RGB8", tOurs);
    line("ImgCodec bilinear -> display format 32", tDisplay);
    line("libswscale (bayer_rggb8 -> rgb24)", tSws);
    line("memcpy of the RGB8 frame (6.2 MB)", tCopy);
    std::printf("  RGB8 time vs the display format's: %.2fx (goal <= 1.10)\n", median(ratios));
    std::printf("  speed vs libswscale: %.2fx (goal >= 1.00)   time vs memcpy: %.2fx\n", tSws / tOurs, tOurs / tCopy);

    std::printf("Other methods and targets (ImgCodec)\n");
    line("nearest -> RGB8", secondsPerCall([&] { ours(WOX_IC_PIXEL_RGB8, WOX_IC_BAYER_NEAREST); }));
    line("edge-aware -> RGB8", secondsPerCall([&] { ours(WOX_IC_PIXEL_RGB8, WOX_IC_BAYER_EDGE); }));
    line("bilinear -> Mono8", secondsPerCall([&] { ours(WOX_IC_PIXEL_MONO8, WOX_IC_BAYER_BILINEAR); }));

    sws_freeContext(sws);
    WOX_IC_DestroyHandle(h);
    return 0;
}
