// JPEG encoding of a 1920x1080 colour frame at quality 90: the codec's save call beside
// calling libturbojpeg directly with the same settings.
#include "BenchUtil.h"
#include "ImgCodec.h"

#include <turbojpeg.h>

#include <cstdlib>

// Times both encoders on one synthetic RGB picture, one after the other, and prints the ratio of
// their median times. Each lambda writes into a buffer allocated beforehand, so that allocation is
// not timed, and leaves the size of its last JPEG for the report. A failure in either encoder
// aborts the run.
int main()
{
    using namespace bench;
    constexpr int kQuality = 90;
    const std::vector<uint8_t> rgb = testPlane(kWidth, kHeight, 3);
    const std::vector<uint8_t> mosaic = testPlane(kWidth, kHeight, 1);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight * 3 + 1024);
    WOX_IC_HANDLE h = WOX_IC_CreateHandle();

    uint32_t ourLength = 0;
    auto ours = [&](uint32_t type, const std::vector<uint8_t>& src) {
        WOX_IC_SaveImageParam p{};
        p.srcPixelType = type;
        p.srcData = src.data();
        p.srcLength = uint32_t(src.size());
        p.width = kWidth;
        p.height = kHeight;
        p.imageType = WOX_IC_IMAGE_JPEG;
        p.outData = out.data();
        p.outBufferSize = uint32_t(out.size());
        p.jpegQuality = kQuality;
        p.bayerMethod = WOX_IC_BAYER_BILINEAR;
        if (WOX_IC_SaveImage(h, &p) != WOX_IC_OK)
            std::abort();
        ourLength = p.outLength;
    };

    tjhandle tj = tjInitCompress();
    std::vector<uint8_t> direct(tjBufSize(kWidth, kHeight, TJSAMP_420));
    unsigned long directLength = 0;
    auto turbo = [&] {
        unsigned char* dst = direct.data();
        // tjCompress2 reads this as the buffer's capacity and overwrites it with the JPEG's size,
        // so it is reset before each call.
        directLength = direct.size();
        // TJFLAG_NOREALLOC keeps the library from reallocating memory the vector owns; tjBufSize
        // gives the worst-case size. Pitch 0 means tightly packed rows.
        if (tjCompress2(tj, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &dst, &directLength, TJSAMP_420, kQuality,
                        TJFLAG_NOREALLOC) != 0)
            std::abort();
    };

    std::printf("JPEG encode, %dx%d RGB8, quality %d, 4:2:0\n", kWidth, kHeight, kQuality);
    const double tOurs = secondsPerCall([&] { ours(WOX_IC_PIXEL_RGB8, rgb); });
    const double tTurbo = secondsPerCall(turbo);
    line("ImgCodec WOX_IC_SaveImage", tOurs);
    line("libturbojpeg tjCompress2", tTurbo);
    std::printf("  time vs libturbojpeg: %.3fx (goal <= 1.10)   sizes: %u / %lu bytes\n", tOurs / tTurbo,
                ourLength, directLength);
    // Printed without a ratio, since this time includes demosaicing, which the libturbojpeg path
    // does not do.
    line("ImgCodec from BayerRG8 (bilinear + encode)", secondsPerCall([&] { ours(WOX_IC_PIXEL_BAYER_RG8, mosaic); }));

    tjDestroy(tj);
    WOX_IC_DestroyHandle(h);
    return 0;
}
